// Blocks far larger than the cells they hold: stray cells at the grid's far
// corners, values scattered on a diagonal, huge typed ranges and ends. The
// drawing stays in proportion to the cells that hold a value, every
// difference is still reported, and every report link lands on its cell.
#include "engine/comparison_engines.h"
#include "report/drawing_layout.h"
#include "report/report_writer.h"
#include "spreadsheet/spreadsheet_session.h"
#include "support/comparison_run.h"
#include "support/xlsx_builder.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

std::vector<AxisStretch> stretchesOf(std::vector<std::uint32_t> occupied, std::uint32_t length,
                                     std::uint32_t foldAbove)
{
    return AxisLayout(occupied, length, foldAbove).stretches();
}

TEST(AxisLayout, OnlyRunsLongerThanTheThresholdFold)
{
    // Offsets 0, 5 and 300 of 600 hold values; runs of 4, 294 and 299 others.
    const AxisLayout layout(std::vector<std::uint32_t>{0, 5, 300}, 600, 256);
    EXPECT_EQ(layout.stretches(), (std::vector<AxisStretch>{{0, 5, 0, false}, {6, 299, 6, true}, {300, 300, 7, false},
                                                            {301, 599, 8, true}}));
    EXPECT_EQ(layout.drawnCount(), 9u);
    EXPECT_EQ(layout.drawnIndex(3), 3u);
    EXPECT_EQ(layout.drawnIndex(150), 6u); // inside the first gap: the gap's place
    EXPECT_EQ(layout.drawnIndex(300), 7u);
    EXPECT_EQ(layout.drawnIndex(599), 8u);

    // A run of exactly the threshold stays, one more folds, at either end too.
    EXPECT_EQ(stretchesOf({256}, 257, 256), (std::vector<AxisStretch>{{0, 256, 0, false}}));
    EXPECT_EQ(stretchesOf({257}, 258, 256), (std::vector<AxisStretch>{{0, 256, 0, true}, {257, 257, 1, false}}));
    EXPECT_EQ(stretchesOf({0}, 258, 256), (std::vector<AxisStretch>{{0, 0, 0, false}, {1, 257, 1, true}}));
    // Nothing held: one gap, or every offset when the run is short.
    EXPECT_EQ(stretchesOf({}, 1000, 256), (std::vector<AxisStretch>{{0, 999, 0, true}}));
    EXPECT_EQ(stretchesOf({}, 10, 256), (std::vector<AxisStretch>{{0, 9, 0, false}}));
    EXPECT_TRUE(stretchesOf({}, 0, 0).empty());
    // With no threshold every empty run folds, a single one too.
    EXPECT_EQ(stretchesOf({0, 2, 3}, 5, 0), (std::vector<AxisStretch>{{0, 0, 0, false}, {1, 1, 1, true},
                                                                      {2, 3, 2, false}, {4, 4, 4, true}}));
}

// Every cell a report row links to, and every anchor the drawing holds.
QStringList linkTargets(const QString& report)
{
    static const QRegularExpression link(QStringLiteral("href=\"visualized\\.htm#([^\"]*)\""));
    QStringList targets;
    for (const auto& match : link.globalMatch(report))
        targets << match.captured(1);
    return targets;
}

QSet<QString> anchorNames(const QString& visualized)
{
    static const QRegularExpression name(QStringLiteral(" name=\"([^\"]*)\""));
    QSet<QString> names;
    for (const auto& match : name.globalMatch(visualized))
        names.insert(match.captured(1));
    return names;
}

// The report's rows of missing and different values, in order.
QStringList differenceRows(const QString& report)
{
    static const QRegularExpression row(QStringLiteral("<tr><td align=left>(Missing|Different).*?</tr>"));
    QStringList rows;
    for (const auto& match : row.globalMatch(report))
        rows << match.captured(0);
    return rows;
}

class FoldedDrawingTest : public testing::Test {
protected:
    void compare(const QString& file1, const QString& file2, CompareMode mode)
    {
        request.FilePath1 = file1;
        request.FilePath2 = file2;
        request.Mode = mode;
        if (mode != CompareMode::WholeWorkbook)
            request.Sheet1 = 1;
        test::compareFiles(run.context, request, run.sink());
        ASSERT_EQ(run.shown, ++published) << "the run published nothing";
    }

    // Every link of the report reaches an anchor of the drawing.
    void expectEveryLinkLands() const
    {
        const QSet<QString> names = anchorNames(run.visualized);
        for (const QString& target : linkTargets(run.report))
            EXPECT_TRUE(names.contains(target)) << target.toStdString();
    }

    QString pathOf(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    test::ComparisonRun run;
    ComparisonRequest request;
    int published = 0;
};

TEST_F(FoldedDrawingTest, StrayCellsAtTheGridsCornersFoldIntoGapsInEveryMode)
{
    // A1 and XFD1048576: a block of the whole grid around two values.
    const QString a = test::XlsxBuilder().number(1, 1, 1).number(1048576, 16384, 2).write(dir.path(), "corners-a.xlsx");
    const QString b = test::XlsxBuilder().number(1, 1, 1).number(1048576, 16384, 3).write(dir.path(), "corners-b.xlsx");
    compare(a, b, CompareMode::WholeWorkbook);
    const QString drawing = QString(run.visualized).replace(dir.path(), QStringLiteral("@DIR@"));
    EXPECT_EQ(drawing, test::golden("folded-corners.visualized.htm", drawing));
    ASSERT_EQ(differenceRows(run.report).size(), 1);
    EXPECT_TRUE(differenceRows(run.report)[0].contains(QStringLiteral("Sheet1!XFD1048576")));
    expectEveryLinkLands();

    // The whole grid as a range, as the column span with the last row as the
    // end, and as the row span with the last column as the end.
    const auto expectOneFoldedDifference = [&](const char* mode) {
        EXPECT_EQ(differenceRows(run.report).size(), 1) << mode;
        EXPECT_TRUE(run.visualized.contains(QStringLiteral("<td class='header'>2:1048575</td>"))) << mode;
        EXPECT_LT(run.visualized.size(), 4000) << mode;
        EXPECT_LT(run.report.size(), 4000) << mode;
        expectEveryLinkLands();
    };
    request = {};
    request.Range1 = QStringLiteral("A1:XFD1048576");
    compare(a, b, CompareMode::Range);
    expectOneFoldedDifference("range");
    request = {};
    request.Range1 = QStringLiteral("$A:$XFD");
    request.EndColumn = QStringLiteral("1048576");
    compare(a, b, CompareMode::Rows);
    expectOneFoldedDifference("rows");
    request = {};
    request.Range1 = QStringLiteral("$1:$1048576");
    request.StartColumn = QStringLiteral("A");
    request.EndColumn = QStringLiteral("XFD");
    compare(a, b, CompareMode::Columns);
    expectOneFoldedDifference("columns");
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("<td class='header'>B:XFC<br>16382 empty columns</td>")));
}

TEST_F(FoldedDrawingTest, OneValueFarRightFoldsOnlyTheEmptyColumnsBeforeIt)
{
    // An ordinary table A1:J40 in both files, C3 changed, and a note in XFD1 of file 2 only.
    test::XlsxBuilder a, b;
    for (std::uint32_t r = 1; r <= 40; ++r)
        for (std::uint32_t c = 1; c <= 10; ++c) {
            a.number(r, c, r * 100 + c);
            b.number(r, c, r == 3 && c == 3 ? -1 : r * 100 + c);
        }
    b.text(1, 16384, QStringLiteral("note"));
    compare(a.write(dir.path(), "table-a.xlsx"), b.write(dir.path(), "table-b.xlsx"), CompareMode::WholeWorkbook);

    const QStringList differences = differenceRows(run.report);
    ASSERT_EQ(differences.size(), 2);
    EXPECT_TRUE(differences[0].contains(QStringLiteral("Sheet1!XFD1"))); // missing in file 1
    EXPECT_TRUE(differences[1].contains(QStringLiteral("Sheet1!C3")));
    expectEveryLinkLands();
    // Columns A to J and XFD are drawn, K to XFC are one gap in every row;
    // all 40 rows are drawn, and the drawing tells nothing is left out.
    EXPECT_TRUE(run.visualized.contains(
        QStringLiteral("<td class='header'>J</td><td class='header'>K:XFC<br>16373 empty columns</td>"
                       "<td class='header'>XFD</td>")));
    EXPECT_EQ(run.visualized.count(QStringLiteral("<td class='formula'>K:XFC</td>")), 40);
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("<td class='header'>40</td>")));
    EXPECT_FALSE(run.visualized.contains(QStringLiteral("<p>Only")));
    EXPECT_LT(run.visualized.size(), 40 * 16 * 60);
}

TEST_F(FoldedDrawingTest, ScatteredValuesDrawOnlyTheirRowsAndColumnsOrOnlyTheirCells)
{
    // A table A1:J40 and, in file 2, values at GR60000 and NI120000: no run
    // is long enough to fold, but the block (120,000 by 373) is far beyond
    // the budget, so only the rows and columns holding values are drawn.
    test::XlsxBuilder a, b;
    for (std::uint32_t r = 1; r <= 40; ++r)
        for (std::uint32_t c = 1; c <= 10; ++c) {
            a.number(r, c, r * 100 + c);
            b.number(r, c, r == 40 && c == 10 ? 0 : r * 100 + c);
        }
    b.number(60000, 200, 1).number(120000, 373, 2);
    compare(a.write(dir.path(), "strays-a.xlsx"), b.write(dir.path(), "strays-b.xlsx"), CompareMode::WholeWorkbook);
    EXPECT_TRUE(run.visualized.contains(QStringLiteral(
        "<p>Only the rows and columns that hold a value in either file are drawn: the block of 120000 rows by "
        "373 columns is too large to draw whole.")));
    EXPECT_TRUE(run.visualized.contains(QStringLiteral(
        "<td class='header'>J</td><td class='header'>K:GQ<br>189 empty columns</td><td class='header'>GR</td>"
        "<td class='header'>GS:NH<br>172 empty columns</td><td class='header'>NI</td><tr>")));
    EXPECT_TRUE(run.visualized.contains(QStringLiteral(
        "<tr><td class='header'>41:59999</td><td class='formula' colspan=14>59959 empty rows</td>"
        "<tr><td class='header'>60000</td><td class='data'>&nbsp;&nbsp;</td>")));
    const QStringList differences = differenceRows(run.report);
    ASSERT_EQ(differences.size(), 3);
    EXPECT_TRUE(differences[0].contains(QStringLiteral("Sheet1!J40")));
    EXPECT_TRUE(differences[2].contains(QStringLiteral("Sheet1!NI120000")));
    expectEveryLinkLands();
    EXPECT_LT(run.visualized.size(), 45 * 15 * 60);

    // 3,000 values on the diagonal: every row and column holds one, so only
    // the cells that hold a value are drawn, each row's empty runs as gaps.
    test::XlsxBuilder c, d;
    for (std::uint32_t k = 1; k <= 3000; ++k) {
        c.number(k, k, k);
        if (k != 1500)
            d.number(k, k, k % 1000 == 0 ? 0 : k);
    }
    d.number(1, 3000, 7); // only in file 2, at the end of row 1
    compare(c.write(dir.path(), "diagonal-c.xlsx"), d.write(dir.path(), "diagonal-d.xlsx"), CompareMode::WholeWorkbook);
    EXPECT_TRUE(run.visualized.contains(QStringLiteral(
        "<p>Only the cells that hold a value in either file are drawn: the block of 3000 rows by 3000 columns")));
    // Row 2: the gap before B, its value, the gap after it across the other 2,998 columns (at most 1000).
    EXPECT_TRUE(run.visualized.contains(QStringLiteral(
        "<tr><td class='header'>2</td><td class='formula'>A</td><td class='data'>&nbsp;2&nbsp;</td>"
        "<td class='formula' colspan=1000>C:DKJ</td><tr>")));
    EXPECT_EQ(differenceRows(run.report).size(), 5); // DKJ1 and BER1500 missing; 1000, 2000 and 3000 changed
    expectEveryLinkLands();
    EXPECT_LT(run.visualized.size(), 3000 * 300);

    // The same block keyed by rows and by columns, each whole span asked for.
    request = {};
    request.Range1 = QStringLiteral("$A:$DKJ");
    compare(c.write(dir.path(), "diagonal-c.xlsx"), d.write(dir.path(), "diagonal-d.xlsx"), CompareMode::Rows);
    EXPECT_EQ(differenceRows(run.report).size(), 5);
    expectEveryLinkLands();
    EXPECT_LT(run.visualized.size(), 3000 * 300);
    request = {};
    request.Range1 = QStringLiteral("$1:$3000");
    request.StartColumn = QStringLiteral("A");
    compare(c.write(dir.path(), "diagonal-c.xlsx"), d.write(dir.path(), "diagonal-d.xlsx"), CompareMode::Columns);
    EXPECT_EQ(differenceRows(run.report).size(), 5);
    expectEveryLinkLands();
    EXPECT_LT(run.visualized.size(), 3000 * 300);
}

TEST_F(FoldedDrawingTest, HugeRangesAndEndsReportWhatTheUsedAreaReports)
{
    // narrow-a/narrow-b, sheet "Records" (A1:D7): the same differences
    // whether the area is the used one or runs to the grid's far edge.
    const QString a = test::fixture(QStringLiteral("narrow-a.xlsx"));
    const QString b = test::fixture(QStringLiteral("narrow-b.xlsx"));
    struct Case {
        CompareMode mode;
        const char* range;
        const char* start;
        const char* end;
        const char* identifying;
        const char* ignore;
    };
    const std::pair<Case, Case> cases[] = {
        {{CompareMode::Range, "A1:D7", "", "", "", ""}, {CompareMode::Range, "A1:XFD1048575", "", "", "", ""}},
        {{CompareMode::Rows, "$A:$D", "1", "7", "", ""}, {CompareMode::Rows, "$A:$XFD", "1", "1048576", "", ""}},
        {{CompareMode::Rows, "$A:$D", "1", "7", "A", "B"},
         {CompareMode::Rows, "$A:$XFD", "1", "1048576", "A", "B, E-XFC"}},
        {{CompareMode::Columns, "$1:$7", "A", "D", "", ""},
         {CompareMode::Columns, "$1:$1048576", "A", "XFD", "", "100-200000"}},
        {{CompareMode::Columns, "$1:$7", "A", "D", "1, 3", ""},
         {CompareMode::Columns, "$1:$1048576", "A", "XFD", "1, 3, 9-1048576", ""}},
    };
    for (const auto& [used, huge] : cases) {
        QStringList found[2];
        qsizetype sizes[2] = {};
        int i = 0;
        for (const Case& asked : {used, huge}) {
            request = {};
            request.Range1 = QString::fromLatin1(asked.range);
            request.StartColumn = QString::fromLatin1(asked.start);
            request.EndColumn = QString::fromLatin1(asked.end);
            request.IdentifyingColumns = QString::fromLatin1(asked.identifying);
            request.IgnoreColumns = QString::fromLatin1(asked.ignore);
            compare(a, b, asked.mode);
            found[i] = differenceRows(run.report);
            sizes[i++] = run.visualized.size() + run.report.size();
            if (asked.mode != CompareMode::Rows || !*asked.identifying) // keyed rows carry no cell anchors
                expectEveryLinkLands();
        }
        EXPECT_FALSE(found[0].isEmpty()) << used.range;
        EXPECT_EQ(found[1], found[0]) << huge.range;
        EXPECT_LT(sizes[1], sizes[0] + 3000) << huge.range;
    }
}

} // namespace
} // namespace duolex
