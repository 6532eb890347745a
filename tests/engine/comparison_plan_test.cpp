// Reading a request into its plan: every field's texts read once, by one
// reader of numbers, each mistake named as the windows and duolex-diff say it.
#include "common/failure.h"
#include "engine/comparison_plan.h"
#include "spreadsheet/spreadsheet_session.h"
#include "support/test_support.h"

#include <QDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

class ComparisonPlanTest : public testing::Test {
protected:
    void SetUp() override
    {
        initializeExcelFiles(context, session, test::fixture(QStringLiteral("narrow-a.xlsx")),
                             test::fixture(QStringLiteral("narrow-b.xls")));
        ASSERT_TRUE(session.isOpen());
        request.FilePath1 = session.path1;
        request.FilePath2 = session.path2;
    }

    // The plan of `request` in `mode`, or the message of the mistake it holds.
    QString mistake(CompareMode mode)
    {
        request.Mode = mode;
        try {
            plan = readPlan(request, session.workbooks());
        } catch (const UserMistake& mistake) {
            return mistake.description();
        }
        return {};
    }

    SpreadsheetContext context;
    SpreadsheetSession session;
    ComparisonRequest request;
    ComparisonPlan plan;
};

TEST_F(ComparisonPlanTest, ARangeReadsIntoBothSidesAreasOrNamesWhatIsWrong)
{
    EXPECT_EQ(mistake(CompareMode::Range), QStringLiteral("No worksheet is chosen for file #1 (nor for the other file)"));
    request.Sheet2 = 9;
    EXPECT_EQ(mistake(CompareMode::Range),
              QStringLiteral("The workbook \"%1\" has no sheet at position 9; it has 3 sheet(s)")
                  .arg(QDir::toNativeSeparators(request.FilePath1)));
    request.Sheet1 = 3;
    request.Sheet2 = 3;
    request.Range1 = QStringLiteral("C3:D5x");
    EXPECT_EQ(mistake(CompareMode::Range),
              QStringLiteral("\"C3:D5x\" is not a cell address of the sheet \"Offset\" (A1 notation such as "
                             "$A$1:$F$20, $A:$F or $1:$20)"));
    // File 2 is an .xls: its grid ends at row 65,536, which the larger block
    // would pass.
    request.Range1 = QStringLiteral("$A$1:$B$70000");
    request.Range2 = QStringLiteral("$A$65000:$B$65001");
    EXPECT_EQ(mistake(CompareMode::Range), QStringLiteral("Row 134999, column 2 lies outside the sheet \"Offset\""));

    // Read: each side's own corner, the block the larger of the two.
    request.Range1 = QStringLiteral(" c3 : d5 ");
    request.Range2 = QStringLiteral("$A$1:$B$2");
    EXPECT_EQ(mistake(CompareMode::Range), QString());
    EXPECT_EQ(plan.area1, (RangeArea{3, 3, 5, 4}));
    EXPECT_EQ(plan.area2, (RangeArea{1, 1, 3, 2}));
    EXPECT_EQ(plan.sheet1, 3);
    // No address on either side: the cells both sheets use, in both.
    request.Range1.clear();
    request.Range2.clear();
    EXPECT_EQ(mistake(CompareMode::Range), QString());
    EXPECT_EQ(plan.area1, plan.area2);
}

TEST_F(ComparisonPlanTest, KeyedFieldsReadInTheirOrderAndEachMistakeIsNamed)
{
    request.Sheet1 = 1;
    request.IgnoreColumns = QStringLiteral("B, 7");
    request.IdentifyingColumns = QStringLiteral("A1");
    request.Range1 = QStringLiteral("A:F");
    request.StartColumn = QStringLiteral("x");
    // The ignored list first, then the identifying one, the span, the bounds.
    EXPECT_EQ(mistake(CompareMode::Rows), QStringLiteral("Ignore columns \"B, 7\": \"7\" is not a column (column "
                                                          "letters such as A or AB, or a run such as B-D)"));
    request.IgnoreColumns = QStringLiteral("B");
    EXPECT_EQ(mistake(CompareMode::Rows), QStringLiteral("Identifying columns \"A1\": \"A1\" is not a column (column "
                                                          "letters such as A or AB, or a run such as B-D)"));
    request.IdentifyingColumns = QStringLiteral("a");
    EXPECT_EQ(mistake(CompareMode::Rows), QStringLiteral("The span \"A:F\" is not of the form $A:$F"));
    request.Range1 = QStringLiteral("$A:$D");
    EXPECT_EQ(mistake(CompareMode::Rows), QStringLiteral("Start row \"x\" is not a row number (1 to 1048576)"));
    // Numbers read alike wherever they are typed: blanks around a whole
    // number are no mistake, a fraction or an exponent is.
    for (const QString& notARow : {QStringLiteral("1.5"), QStringLiteral("1e3"), QStringLiteral("+2")}) {
        request.StartColumn = notARow;
        EXPECT_EQ(mistake(CompareMode::Rows),
                  QStringLiteral("Start row \"%1\" is not a row number (1 to 1048576)").arg(notARow));
        EXPECT_TRUE(startFieldProblem(CompareMode::Rows, notARow));
    }
    request.StartColumn = QStringLiteral(" 2 ");
    request.EndColumn = QStringLiteral(" 1 ");
    EXPECT_TRUE(boundsProblem(request));
    EXPECT_EQ(mistake(CompareMode::Rows), QStringLiteral("Start row must not be greater than end row."));
    request.EndColumn = QStringLiteral(" 5 ");
    EXPECT_FALSE(startFieldProblem(CompareMode::Rows, request.StartColumn));
    EXPECT_FALSE(boundsProblem(request));
    EXPECT_EQ(mistake(CompareMode::Rows), QString());
    EXPECT_EQ(plan.bounds, (LineSpan{2, 5}));
    EXPECT_EQ(plan.span, (LineSpan{1, 4}));
    EXPECT_TRUE(plan.identifying.contains(1) && !plan.identifying.contains(2));
    EXPECT_TRUE(plan.ignored.contains(2));
    EXPECT_EQ(plan.identifyingText, QStringLiteral("a"));
    // An empty end is the last row either sheet uses; a start beyond it leaves nothing.
    request.EndColumn.clear();
    EXPECT_EQ(mistake(CompareMode::Rows), QString());
    EXPECT_EQ(plan.bounds.last, 7u);
    request.StartColumn = QStringLiteral("8");
    EXPECT_EQ(mistake(CompareMode::Rows), QStringLiteral("The area to compare is empty: the start row, 8, lies "
                                                          "beyond row 7, the last that holds a value in either sheet"));

    // Columns keyed: rows are the lists' items, columns the bounds.
    request = ComparisonRequest{};
    request.FilePath1 = session.path1;
    request.FilePath2 = session.path2;
    request.Sheet1 = 2;
    request.IdentifyingColumns = QStringLiteral("1, x");
    EXPECT_EQ(mistake(CompareMode::Columns), QStringLiteral("Identifying rows \"1, x\": \"x\" is not a row (row "
                                                             "numbers such as 1 or 12, or a run such as 3-7)"));
    request.IdentifyingColumns = QStringLiteral("1");
    request.Range1 = QStringLiteral("$A$1:$F$20");
    EXPECT_EQ(mistake(CompareMode::Columns), QStringLiteral("The span \"$A$1:$F$20\" is not of the form $1:$20"));
    request.Range1 = QStringLiteral("$1:$12");
    request.StartColumn = QStringLiteral("7");
    EXPECT_EQ(mistake(CompareMode::Columns), QStringLiteral("Start column \"7\" is not a column (letters A to XFD)"));
    request.StartColumn = QStringLiteral(" b ");
    request.EndColumn = QStringLiteral("a");
    EXPECT_EQ(mistake(CompareMode::Columns), QStringLiteral("Start column must not be greater than end column."));
    request.EndColumn = QStringLiteral("D");
    EXPECT_EQ(mistake(CompareMode::Columns), QString());
    EXPECT_EQ(plan.bounds, (LineSpan{2, 4}));
    EXPECT_EQ(plan.span, (LineSpan{1, 12}));

    // duolex-diff leaves the span out: the columns both sheets use.
    request = ComparisonRequest{};
    request.FilePath1 = session.path1;
    request.FilePath2 = session.path2;
    request.Sheet1 = 1;
    request.SpanDefaultsToUsed = true;
    EXPECT_EQ(mistake(CompareMode::Rows), QString());
    EXPECT_EQ(plan.span, (LineSpan{1, 4}));
    request.SpanDefaultsToUsed = false;
    EXPECT_EQ(mistake(CompareMode::Rows), QStringLiteral("The span \"\" is not of the form $A:$F"));
}

} // namespace
} // namespace duolex
