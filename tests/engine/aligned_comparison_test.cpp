// The comparisons with alignment on align-a/align-b: sheet 1 "Rows" (a table
// with, in file 2, row 10 Zoe inserted, 4 Dan deleted, Eve's quantity
// edited and Gus moved below Hana) and sheet 2 "Columns" (a column "New"
// inserted, "Mar" deleted, and one value of "Feb" edited).
#include "engine/comparison_engines.h"
#include "report/difference_lines.h"
#include "spreadsheet/spreadsheet_session.h"
#include "support/comparison_run.h"
#include "support/xlsx_builder.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

class AlignedComparisonTest : public testing::Test {
protected:
    // Compares two fixtures, or the two workbooks at `path1` and `path2`.
    void compare(CompareMode mode, int sheet, const char* file1 = "align-a.xlsx", const char* file2 = "align-b.xlsx",
                 const QString& path1 = QString(), const QString& path2 = QString())
    {
        request.FilePath1 = path1.isEmpty() ? test::fixture(QString::fromLatin1(file1)) : path1;
        request.FilePath2 = path2.isEmpty() ? test::fixture(QString::fromLatin1(file2)) : path2;
        request.Mode = mode;
        request.Sheet1 = sheet;
        DifferenceLines textLines(DifferenceLines::Format::Text,
                                  [&](const QByteArray& line) { lines << QString::fromUtf8(line).trimmed(); });
        SinkFanOut both{&run.sink(), &textLines};
        test::compareFiles(run.context, request, both);
    }

    // Every link of the report lands on an anchor of the drawing.
    void expectLinksLand() const
    {
        static const QRegularExpression link(QStringLiteral("href=\"visualized.htm#([^\"]*)\""));
        int links = 0;
        for (const auto& match : link.globalMatch(run.report)) {
            ++links;
            EXPECT_TRUE(run.visualized.contains(QStringLiteral("name=\"") + match.captured(1) + QLatin1Char('"')))
                << match.captured(1).toStdString();
        }
        EXPECT_EQ(links, run.summary.differences());
    }

    test::ComparisonRun run;
    ComparisonRequest request;
    QStringList lines;
};

TEST_F(AlignedComparisonTest, RowsAlignedByContentReportOnlyTheRealEdits)
{
    // Without alignment, every row below the insertion differs.
    request.Range1 = QStringLiteral("$A:$C");
    compare(CompareMode::Rows, 1);
    const int unaligned = run.summary.differences();
    EXPECT_GT(unaligned, 12);

    request.AlignRows = true;
    compare(CompareMode::Rows, 1);
    // Zoe's 3 values missing in file 1, Dan's 3 in file 2, Eve's quantity different.
    EXPECT_EQ(run.summary.differentValues(), 1);
    EXPECT_EQ(run.summary.missingInFile1(), 3);
    EXPECT_EQ(run.summary.missingInFile2(), 3);
    EXPECT_TRUE(run.report.contains(QStringLiteral("Rows aligned by content: 1 added, 1 removed, 1 moved")));
    EXPECT_EQ(run.summary.addedRows(), 1);
    EXPECT_EQ(run.summary.removedRows(), 1);
    // Dan's row (5 in file 1) drawn removed, Zoe's (4 in file 2) added.
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("<td class='removed'>")));
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("!@5\">5</a></td>")));
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("<td class='added'>")));
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("!@4\">4</a></td>")));
    expectLinksLand();
    // The lines name each file's own place.
    EXPECT_TRUE(lines.contains(QStringLiteral("Rows!5:5: row removed from FILE1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Rows!4:4: row added in FILE2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Rows!A4: missing in FILE1 (\"10\")")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Rows!C6 (FILE2: Rows!C6): \"13\" -> \"14\"")) ||
                lines.contains(QStringLiteral("Rows!C6: \"13\" -> \"14\"")));
}

TEST_F(AlignedComparisonTest, RowsAlignedByKeyPairMovedRecords)
{
    request.AlignRows = true;
    request.IdentifyingColumns = QStringLiteral("A");
    request.Range1 = QStringLiteral("$A:$C");
    compare(CompareMode::Rows, 1);
    EXPECT_EQ(run.summary.differentValues(), 1); // Eve's quantity, her row compared whole
    EXPECT_EQ(run.summary.missingValues(), 6);
    EXPECT_TRUE(run.report.contains(QStringLiteral("Identifying columns: A<br>Rows aligned by key: 1 added, 1 removed, 1 moved")));
    // Gus (row 8 in file 1, row 9 in file 2) is paired with his true partner.
    EXPECT_FALSE(run.report.contains(QStringLiteral("Rows!A8\"")));
    expectLinksLand();
}

TEST_F(AlignedComparisonTest, ColumnsAlignedByContentAndByKey)
{
    // Mar deleted and New inserted in its place: compared in place, their
    // 4 cells differ (8 reported); removed and added they would be 8
    // missing values, and Feb's edit a ninth.
    request.AlignColumns = true;
    request.Range1 = QStringLiteral("$1:$4");
    request.StartColumn = QStringLiteral("A");
    compare(CompareMode::Columns, 2);
    EXPECT_EQ(run.summary.differentValues(), 8);
    EXPECT_EQ(run.summary.missingValues(), 0);
    EXPECT_TRUE(run.report.contains(QStringLiteral("Columns aligned by content: 0 added, 0 removed, 0 moved")));
    EXPECT_EQ(run.summary.addedColumns() + run.summary.removedColumns(), 0);
    expectLinksLand();

    // Keyed by the header row, each column finds its partner: Mar removed,
    // New added, Feb's edit different.
    lines.clear();
    request.IdentifyingColumns = QStringLiteral("1");
    compare(CompareMode::Columns, 2);
    EXPECT_EQ(run.summary.differentValues(), 1);
    EXPECT_EQ(run.summary.missingInFile2(), 4);
    EXPECT_EQ(run.summary.missingInFile1(), 4);
    EXPECT_TRUE(run.report.contains(QStringLiteral("Columns aligned by key: 1 added, 1 removed, 0 moved")));
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("!D\">D</a></td>"))); // Mar, removed
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("!C\">C</a></td>"))); // New, added
    EXPECT_TRUE(lines.contains(QStringLiteral("Columns!D:D: column removed from FILE1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Columns!C:C: column added in FILE2")));
    EXPECT_EQ(run.summary.addedColumns(), 1);
    EXPECT_EQ(run.summary.removedColumns(), 1);
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("<table colls=6>")));
    expectLinksLand();

    // A column only inserted is found by content: its values alone reported.
    QTemporaryDir dir;
    test::XlsxBuilder before(QStringLiteral("T")), after(QStringLiteral("T"));
    for (std::uint32_t r = 1; r <= 6; ++r) {
        before.text(r, 1, QStringLiteral("key %1").arg(r)).number(r, 2, r).number(r, 3, 10 * r);
        after.text(r, 1, QStringLiteral("key %1").arg(r)).number(r, 2, 100 + r).number(r, 3, r).number(r, 4, 10 * r);
    }
    lines.clear();
    request = ComparisonRequest{};
    request.AlignColumns = true;
    request.Range1 = QStringLiteral("$1:$6");
    request.StartColumn = QStringLiteral("A");
    compare(CompareMode::Columns, 1, nullptr, nullptr, before.write(dir.path(), "before.xlsx"),
            after.write(dir.path(), "after.xlsx"));
    EXPECT_EQ(run.summary.differentValues(), 0);
    EXPECT_EQ(run.summary.missingInFile1(), 6);
    EXPECT_EQ(run.summary.missingInFile2(), 0);
    EXPECT_TRUE(run.report.contains(QStringLiteral("Columns aligned by content: 1 added, 0 removed, 0 moved")));
    EXPECT_TRUE(lines.contains(QStringLiteral("T!B:B: column added in FILE2")));
    expectLinksLand();
}

TEST_F(AlignedComparisonTest, WholeWorkbookAlignsRowsAndColumnsOfEverySheet)
{
    request.AlignRows = request.AlignColumns = true;
    compare(CompareMode::WholeWorkbook, -1);
    // Rows: 1 different, 6 missing; Columns: Mar and New compared in place, 8 different.
    EXPECT_EQ(run.summary.differentValues(), 9);
    EXPECT_EQ(run.summary.missingValues(), 6);
    EXPECT_TRUE(run.report.contains(QStringLiteral(
        "Rows: columns aligned by content: 0 added, 0 removed, 0 moved; rows aligned by content: 1 added, 1 removed, 1 moved<br>")));
    EXPECT_TRUE(run.report.contains(QStringLiteral(
        "Columns: columns aligned by content: 0 added, 0 removed, 0 moved; rows aligned by content: 0 added, 0 removed, 0 moved<br>")));
    // Both documents open with what aligning found in every sheet.
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("rows aligned by content: 1 added, 1 removed, 1 moved")));
    expectLinksLand();

    // The same files in the other formats give the same counts.
    for (const char* format : {"xls", "ods"}) {
        const QByteArray a = QByteArray("align-a.") + format;
        const QByteArray b = QByteArray("align-b.") + format;
        compare(CompareMode::WholeWorkbook, -1, a.constData(), b.constData());
        EXPECT_EQ(run.summary.differences(), 15) << format;
        }
}

// Random sheets of few distinct values, file 2 made by inserting, deleting
// and moving rows and columns and editing cells: in every mode of aligning,
// never more differences than comparing by position.
TEST_F(AlignedComparisonTest, NoAlignmentReportsMoreThanComparingByPosition)
{
    QTemporaryDir dir;
    std::uint32_t state = 2026;
    const auto random = [&](std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    using Grid = std::vector<std::vector<int>>; // 0: empty
    const auto write = [&](const Grid& grid, const char* name) {
        test::XlsxBuilder book(QStringLiteral("T"));
        for (std::uint32_t r = 0; r < grid.size(); ++r)
            for (std::uint32_t c = 0; c < grid[r].size(); ++c)
                if (grid[r][c])
                    book.number(r + 1, c + 1, grid[r][c]);
        return book.write(dir.path(), name);
    };
    const auto differences = [&](const QString& a, const QString& b, bool rows, bool columns) {
        ComparisonRequest plain;
        plain.FilePath1 = a;
        plain.FilePath2 = b;
        plain.AlignRows = rows;
        plain.AlignColumns = columns;
        plain.Mode = CompareMode::WholeWorkbook;
        ComparisonSummary summary;
        test::compareFiles(run.context, plain, summary);
        return summary.differences();
    };
    for (int round = 0; round < 60; ++round) {
        Grid grid1(random(8) + 2, std::vector<int>(random(6) + 2));
        for (auto& row : grid1)
            for (int& cell : row)
                cell = random(3) == 0 ? 0 : int(random(4)) + 1;
        Grid grid2 = grid1;
        for (std::uint32_t edits = random(4) + 1; edits > 0; --edits) {
            const std::size_t width = grid2.front().size();
            switch (random(5)) {
            case 0: grid2.insert(grid2.begin() + random(std::uint32_t(grid2.size())), std::vector<int>(width, 7)); break;
            case 1: if (grid2.size() > 1) grid2.erase(grid2.begin() + random(std::uint32_t(grid2.size()))); break;
            case 2: {
                const std::uint32_t at = random(std::uint32_t(width) + 1);
                for (auto& row : grid2)
                    row.insert(row.begin() + at, int(random(5)));
                break;
            }
            case 3: if (width > 1) { const std::uint32_t at = random(std::uint32_t(width)); for (auto& row : grid2) row.erase(row.begin() + at); } break;
            default: grid2[random(std::uint32_t(grid2.size()))][random(std::uint32_t(width))] = int(random(5)); break;
            }
        }
        const QString a = write(grid1, "random-a.xlsx"), b = write(grid2, "random-b.xlsx");
        const int byPosition = differences(a, b, false, false);
        EXPECT_LE(differences(a, b, true, false), byPosition) << round;
        EXPECT_LE(differences(a, b, false, true), byPosition) << round;
        EXPECT_LE(differences(a, b, true, true), byPosition) << round;
    }
}

TEST_F(AlignedComparisonTest, FarFlungCellsAreAlignedAsAnySheetAndDrawnInPart)
{
    // Values at the grid's corners: aligned whatever their drawing looks
    // like; the row inserted on top of them is one added row, and the
    // drawing folds the empty rows and columns between them.
    QTemporaryDir dir;
    const QString a = test::XlsxBuilder().number(1, 1, 1).number(1048576, 16384, 2).write(dir.path(), "far-a.xlsx");
    const QString b =
        test::XlsxBuilder().number(1, 1, 7).number(2, 1, 1).number(1048576, 16384, 2).write(dir.path(), "far-b.xlsx");
    request.AlignRows = request.AlignColumns = true;
    request.FilePath1 = a;
    request.FilePath2 = b;
    request.Mode = CompareMode::WholeWorkbook;
    test::compareFiles(run.context, request, run.sink());
    EXPECT_EQ(run.summary.differences(), 1);
    EXPECT_EQ(run.summary.addedRows(), 1);
    EXPECT_TRUE(run.notices.texts().isEmpty());
    EXPECT_TRUE(run.report.contains(QStringLiteral("rows aligned by content: 1 added, 0 removed, 0 moved")));
    EXPECT_LT(run.visualized.size(), 20000);
    expectLinksLand();
}

} // namespace
} // namespace duolex
