// The range, row-keyed and column-keyed comparisons on narrow-a/narrow-b:
// sheet 1 "Records" (a table keyed by its ID column), sheet 2 "Headers"
// (columns keyed by their header row, 12 rows) and sheet 3 "Offset" (the same
// small table at C3 in file 1 and at A1 in file 2).
#include "common/failure.h"
#include "engine/comparison_engines.h"
#include "report/report_writer.h"
#include "spreadsheet/spreadsheet_session.h"
#include "support/comparison_run.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

class NarrowedComparisonTest : public testing::Test {
protected:
    void compare(CompareMode mode, int sheet, const char* file1 = "narrow-a.xlsx", const char* file2 = "narrow-b.xlsx")
    {
        request.FilePath1 = test::fixture(QString::fromLatin1(file1));
        request.FilePath2 = test::fixture(QString::fromLatin1(file2));
        request.Mode = mode;
        request.Sheet1 = sheet;
        test::compareFiles(run.context, request, run.sink());
    }

    // The drawing's header cells, in order ("A", "C", "D" ...).
    QStringList headers() const
    {
        static const QRegularExpression header(QStringLiteral("<td class='header'>([^<]*)</td>"));
        QStringList found;
        for (const auto& match : header.globalMatch(run.visualized))
            found << match.captured(1);
        return found;
    }
    bool reports(const QString& anchor) const
    {
        return run.report.contains(QStringLiteral("visualized.htm#") + anchor + QLatin1Char('"'));
    }

    test::ComparisonRun run;
    ComparisonRequest request;
};

TEST_F(NarrowedComparisonTest, RangeComparesEachFilesOwnRangeAndNamesFile1sCells)
{
    request.Range1 = QStringLiteral("C3:D5");
    request.Range2 = QStringLiteral("$A$1:$B$3");
    compare(CompareMode::Range, 3);
    EXPECT_EQ(run.report, test::golden("range-offset.report.htm", run.report));
    EXPECT_EQ(run.visualized, test::golden("range-offset.visualized.htm", run.visualized));
    EXPECT_EQ(run.summary.differentValues(), 1); // b: 2 against 20, file 1's D4
    EXPECT_TRUE(reports(QStringLiteral("Offset!D4")));
    EXPECT_EQ(headers(), (QStringList{QString(), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("3"),
                                      QStringLiteral("4"), QStringLiteral("5")}));
}

TEST_F(NarrowedComparisonTest, RangeFallbacksSizesAndUsedRanges)
{
    // One range text serves both files; only file 2's sheet chosen serves both.
    request.Range2 = QStringLiteral("A1:C3");
    request.Sheet2 = 1;
    compare(CompareMode::Range, -1);
    EXPECT_EQ(headers().size(), 1 + 3 + 3);
    EXPECT_EQ(run.summary.differences(), 1); // C3: 7 against 8

    // The blank entry (0) falls back like no choice; the block is the larger
    // height and width (3x2 against 5x4: 5 rows, 4 columns).
    request = {};
    request.Range1 = QStringLiteral("A1:B3");
    request.Range2 = QStringLiteral("A1:D5");
    request.Sheet2 = 0;
    compare(CompareMode::Range, 1);
    EXPECT_EQ(headers().size(), 1 + 4 + 5);
    EXPECT_TRUE(reports(QStringLiteral("Records!C3")));
    EXPECT_TRUE(reports(QStringLiteral("Records!A5"))); // outside file 1's smaller range

    // No range on either side: the used ranges of both sheets (file 2 has row 7).
    request = {};
    compare(CompareMode::Range, 1);
    EXPECT_EQ(headers().size(), 1 + 4 + 7);
    EXPECT_TRUE(reports(QStringLiteral("Records!D7")));

    // Whole columns end where the used cells of both sheets do.
    request = {};
    request.Range1 = QStringLiteral("$B:$C");
    compare(CompareMode::Range, 1);
    EXPECT_EQ(headers().size(), 1 + 2 + 7);
}

TEST_F(NarrowedComparisonTest, RowKeyedDrawsAnotherRecordAsAddedAndRemovedRows)
{
    request.Range1 = QStringLiteral("$A:$D");
    request.IdentifyingColumns = QStringLiteral("A");
    compare(CompareMode::Rows, 1);
    EXPECT_EQ(run.report, test::golden("rows-keyed.report.htm", run.report));
    EXPECT_EQ(run.visualized, test::golden("rows-keyed.visualized.htm", run.visualized));
    // X against Y at A4, A5 only in file 2, the extra row 7; C3 (7 against 8)
    // and D6 differ outside the key and are not reported.
    EXPECT_TRUE(reports(QStringLiteral("Records!A4")));
    EXPECT_TRUE(reports(QStringLiteral("Records!A5")));
    EXPECT_TRUE(reports(QStringLiteral("Records!A7")));
    EXPECT_FALSE(reports(QStringLiteral("Records!C3")));
    EXPECT_EQ(run.summary.differences(), 3);
    EXPECT_TRUE(run.report.contains(QStringLiteral("Start row: 1; end row: 7<br>Identifying columns: A<br>")));
}

TEST_F(NarrowedComparisonTest, RowKeyedComparesTheNamedColumnsAndRowsWhereTheyAre)
{
    // Columns C to D of rows 2 to 4 are C2:D4, not A1:B3.
    request.Range1 = QStringLiteral("$C:$D");
    request.StartColumn = QStringLiteral("2");
    request.EndColumn = QStringLiteral("4");
    compare(CompareMode::Rows, 1);
    EXPECT_EQ(headers(), (QStringList{QString(), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("2"),
                                      QStringLiteral("3"), QStringLiteral("4")}));
    EXPECT_TRUE(reports(QStringLiteral("Records!C3")));
    EXPECT_EQ(run.summary.differences(), 1);
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("Start column: C; end column: D<br>Start row: 2; end row: 4")));
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("<font size=+1>Rows 2 - 4")));
}

TEST_F(NarrowedComparisonTest, RowKeyedListsHoldWholeItems)
{
    // "b" ignores B whatever its case; "AB" would be column AB only.
    request.Range1 = QStringLiteral("$A:$D");
    request.IgnoreColumns = QStringLiteral("b, AB");
    compare(CompareMode::Rows, 1);
    EXPECT_EQ(headers().mid(0, 4), (QStringList{QString(), QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("<table colls=4>"))); // ignored columns still count
    EXPECT_TRUE(reports(QStringLiteral("Records!C3")));

    // A run of columns; a column in both lists is ignored, so no row differs.
    request = {};
    request.Range1 = QStringLiteral("$a:$d");
    request.IdentifyingColumns = QStringLiteral("A");
    request.IgnoreColumns = QStringLiteral("A-B");
    compare(CompareMode::Rows, 1);
    EXPECT_EQ(headers().mid(0, 3), (QStringList{QString(), QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_EQ(run.summary.differences(), 0);
    EXPECT_FALSE(run.visualized.contains(QStringLiteral("class='added'")));
}

TEST_F(NarrowedComparisonTest, ColumnKeyedSplitsColumnsWhoseHeadersDiffer)
{
    request.Range1 = QStringLiteral("$1:$12");
    request.StartColumn = QStringLiteral("A");
    request.IdentifyingColumns = QStringLiteral("1, 3");
    compare(CompareMode::Columns, 2);
    EXPECT_EQ(run.report, test::golden("columns-keyed.report.htm", run.report));
    EXPECT_EQ(run.visualized, test::golden("columns-keyed.visualized.htm", run.visualized));
    // South against Central splits B; D1 lacks a value in file 2 but does not
    // split D. Row 3 draws B in two table columns and C3 (7 against 70) split.
    // The list "1, 3" is rows 1 and 3: row 10 (other values in file 2) is not compared.
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("<td class='added'>")));
    EXPECT_TRUE(reports(QStringLiteral("Headers!B1")));
    EXPECT_TRUE(reports(QStringLiteral("Headers!D1")));
    EXPECT_TRUE(reports(QStringLiteral("Headers!C3")));
    EXPECT_FALSE(reports(QStringLiteral("Headers!A10")));
    EXPECT_EQ(run.summary.differences(), 3);
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("<td class='data'>&nbsp;6&nbsp;</td><td>&nbsp</td>")));
}

TEST_F(NarrowedComparisonTest, ColumnKeyedWithoutIdentifyingRowsComparesEveryRowNotIgnored)
{
    // Ignoring row 2 leaves row 12; the end column is the last used one (D).
    request.Range1 = QStringLiteral("$1:$12");
    request.StartColumn = QStringLiteral("b");
    request.IgnoreColumns = QStringLiteral("2");
    compare(CompareMode::Columns, 2);
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("<font size=+1>Columns B - D")));
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("<tr><tr><td class='header'>3</td>")));
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("<td class='header'>12</td>")));
    EXPECT_TRUE(reports(QStringLiteral("Headers!B1")));
    EXPECT_TRUE(reports(QStringLiteral("Headers!C3")));
    EXPECT_TRUE(reports(QStringLiteral("Headers!B10"))); // row 10 holds other values in file 2
    EXPECT_FALSE(reports(QStringLiteral("Headers!A10"))); // column A is not compared
    EXPECT_EQ(run.summary.differences(), 6);
}

TEST_F(NarrowedComparisonTest, FailuresReachTheCallerWithNothingPublished)
{
    const auto failure = [&](CompareMode mode, int sheet) -> QString {
        try {
            compare(mode, sheet);
        } catch (const Failure& error) {
            return error.description();
        }
        return {};
    };
    request.Range1 = QStringLiteral("A:F");
    EXPECT_EQ(failure(CompareMode::Rows, 1), QStringLiteral("The span \"A:F\" is not of the form $A:$F"));
    request.Range1 = QStringLiteral("$A$1:$F$20");
    EXPECT_EQ(failure(CompareMode::Columns, 1), QStringLiteral("The span \"$A$1:$F$20\" is not of the form $1:$20"));
    request.Range1 = QStringLiteral("$A:$B");
    EXPECT_TRUE(failure(CompareMode::Rows, 9).contains(QStringLiteral("has no sheet at position 9; it has 3 sheet(s)")));
    EXPECT_TRUE(failure(CompareMode::Range, -1).startsWith(QStringLiteral("No worksheet is chosen")));
    request.IdentifyingColumns = QStringLiteral("A1");
    EXPECT_TRUE(failure(CompareMode::Rows, 1).contains(QStringLiteral("\"A1\" is not a column")));
    request.IdentifyingColumns.clear();
    request.StartColumn = QStringLiteral("x");
    EXPECT_EQ(failure(CompareMode::Rows, 1), QStringLiteral("Start row \"x\" is not a row number (1 to 1048576)"));
    // A start beyond every used row or column leaves nothing to compare.
    request.StartColumn = QStringLiteral("8");
    EXPECT_EQ(failure(CompareMode::Rows, 1), QStringLiteral("The area to compare is empty: the start row, 8, lies "
                                                            "beyond row 7, the last that holds a value in either sheet"));
    request.Range1 = QStringLiteral("$1:$12");
    request.StartColumn = QStringLiteral("AA");
    EXPECT_EQ(failure(CompareMode::Columns, 2),
              QStringLiteral("The area to compare is empty: the start column, AA, lies beyond column D, the last that "
                             "holds a value in either sheet"));
    EXPECT_EQ(run.shown, 0);
    EXPECT_FALSE(run.summary.published());
    EXPECT_FALSE(run.summary.succeeded()); // no end was reported
}

TEST_F(NarrowedComparisonTest, AListOfBlanksAndSeparatorsNamesNothingAndIsNotNamed)
{
    request.Range1 = QStringLiteral("$A:$D");
    request.IdentifyingColumns = QStringLiteral(" , ;");
    request.IgnoreColumns = QStringLiteral("  ");
    compare(CompareMode::Rows, 1);
    // Compared without a key: every cell, the extra row 7 too.
    EXPECT_EQ(run.summary.differences(), 8);
    EXPECT_TRUE(run.report.contains(QStringLiteral("Start row: 1; end row: 7<br></font></p>")));
    EXPECT_FALSE(run.report.contains(QStringLiteral("Identifying")));
    EXPECT_FALSE(run.report.contains(QStringLiteral("Ignore")));
    EXPECT_TRUE(run.summary.succeeded() && run.summary.published());
}

TEST_F(NarrowedComparisonTest, RowsBeyond32767AreComparedInEveryMode)
{
    QTemporaryDir dir;
    QByteArray a, b;
    for (int r = 1; r <= 40000; ++r) {
        a += QByteArray::number(r) + ",x\n";
        b += QByteArray::number(r) + (r == 40000 ? ",y\n" : ",x\n");
    }
    const QString pathA = test::writeFile(dir.path(), QStringLiteral("long-a.csv"), a);
    const QString pathB = test::writeFile(dir.path(), QStringLiteral("long-b.csv"), b);
    const auto compareLong = [&](CompareMode mode) {
        request.FilePath1 = pathA;
        request.FilePath2 = pathB;
        request.Mode = mode;
        request.Sheet1 = 1;
        test::compareFiles(run.context, request, run.sink());
        return reports(QStringLiteral("long-a!B40000"));
    };
    EXPECT_TRUE(compareLong(CompareMode::Range));
    request = {};
    request.Range1 = QStringLiteral("$A:$B");
    EXPECT_TRUE(compareLong(CompareMode::Rows));
    EXPECT_TRUE(run.report.contains(QStringLiteral("end row: 40000")));
    request = {};
    request.Range1 = QStringLiteral("$39990:$40000");
    request.StartColumn = QStringLiteral("A");
    EXPECT_TRUE(compareLong(CompareMode::Columns));
}

} // namespace
} // namespace duolex
