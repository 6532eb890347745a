/*
 * Tests the spreadsheet object model over workbook files: an instance holds a collection of
 * workbooks, each workbook has sheets, and sheets give ranges and cells. Positions count from 1,
 * and any out-of-range position or malformed address raises a Failure with a message the user can
 * read. A closed workbook refuses its sheets, and a quit instance refuses its workbooks. Showing
 * the window and picking a range go through a window host set in the context. Without that host,
 * those calls fail.
 */
#include "common/failure.h"
#include "engine/cell_text.h"
#include "spreadsheet/spreadsheet_app.h"
#include "spreadsheet/spreadsheet_context.h"
#include "spreadsheet/spreadsheet_host.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace duolex {
namespace {

// Returns the description of the Failure the action throws, or "<no failure>" if it throws none.
// Exceptions of any other type are not caught.
QString failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Failure& failure) {
        return failure.description();
    }
    return QStringLiteral("<no failure>");
}

TEST(SpreadsheetApp, OffersTheWorkbookSheetsRangesAndCells)
{
    auto app = SpreadsheetApp::create();
    EXPECT_FALSE(app->Visible());
    EXPECT_EQ(app->Workbooks().count(), 0);
    app->Workbooks().Open(test::fixture(QStringLiteral("values.xlsx")));
    app->Workbooks().Open(test::fixture(QStringLiteral("simple.ods")));
    ASSERT_EQ(app->Workbooks().count(), 2);
    const auto book = app->Workbooks()(1);
    // Workbooks keep the order they were opened in, so the .ods file is at position 2.
    EXPECT_EQ(app->Workbooks()(2)->Sheets()(1).name(), QStringLiteral("simple"));

    const SheetCollection sheets = book->Sheets();
    ASSERT_EQ(sheets.count(), 4);
    const Sheet values = sheets(1);
    EXPECT_EQ(values.name(), QStringLiteral("Values"));
    EXPECT_EQ(CompareCellText(values.Cells(2, 2), test::englishTexts()), QStringLiteral("42"));
    // A cell far past the data reads as empty and does not fail, since it is still inside the
    // grid.
    EXPECT_TRUE(values.Cells(1000, 1000).isEmpty());

    const CellRange offset = sheets(2).UsedRange();
    EXPECT_EQ(offset.Address(), QStringLiteral("$C$3:$E$7"));
    // The used range $C$3:$E$7 spans rows 3 to 7 and columns C to E: 5 rows by 3 columns, which
    // gives the 15 cells counted below.
    EXPECT_EQ(offset.Rows().count(), 5);
    EXPECT_EQ(offset.Columns().count(), 3);
    EXPECT_EQ(offset.count(), 15);
    EXPECT_EQ(offset.Columns().Address(), QStringLiteral("$C$3:$E$7"));
    EXPECT_EQ(offset.Worksheet().name(), QStringLiteral("Offset"));
    // A sheet without values still has its first cell as used range.
    EXPECT_EQ(sheets(3).UsedRange().Address(), QStringLiteral("$A$1"));
    EXPECT_EQ(sheets(4).UsedRange().Address(), QStringLiteral("$A$1:$B$1"));

    // A whole-column range counts every row of the grid, not just the rows that hold values.
    EXPECT_EQ(values.Range(QStringLiteral("$A:$F")).Rows().count(), 1048576);
    EXPECT_EQ(values.Range(QStringLiteral("$A:$F")).Columns().count(), 6);
    EXPECT_EQ(values.Range(QStringLiteral("$1:$20")).Address(), QStringLiteral("$1:$20"));
    EXPECT_EQ(values.Range(QStringLiteral("c3:f10")).Address(), QStringLiteral("$C$3:$F$10"));

    EXPECT_EQ(failureOf([&] { sheets(5); }),
              QStringLiteral("The workbook \"%1\" has no sheet at position 5; it has 4 sheet(s)").arg(book->FullName()));
    // Position 0 fails as well, but only the first 38 characters of its message are checked.
    EXPECT_EQ(failureOf([&] { sheets(0); }).left(38), QStringLiteral("The workbook \"%1").arg(book->FullName()).left(38));
    EXPECT_EQ(failureOf([&] { values.Range(QStringLiteral("A")); }),
              QStringLiteral("\"A\" is not a cell address of the sheet \"Values\" (A1 notation such as $A$1:$F$20, $A:$F or $1:$20)"));
    // Row 0 lies outside the sheet, because rows count from 1.
    EXPECT_EQ(failureOf([&] { values.Cells(0, 1); }), QStringLiteral("Row 0, column 1 lies outside the sheet \"Values\""));
    EXPECT_EQ(failureOf([&] { app->Workbooks()(3); }),
              QStringLiteral("The spreadsheet instance has no workbook at position 3; it has 2 open"));
}

TEST(SpreadsheetApp, ClosedWorkbooksAndQuitInstancesRefuseFurtherUse)
{
    auto app = SpreadsheetApp::create();
    const auto book = app->Workbooks().Open(test::fixture(QStringLiteral("values.xlsx")));
    const Sheet sheet = book->Sheets()(1);
    app->setDisplayAlerts(false);
    EXPECT_FALSE(app->DisplayAlerts());
    app->Workbooks().Close();
    EXPECT_EQ(app->Workbooks().count(), 0);
    // The sheet handle outlives its workbook, but using it after Close fails.
    EXPECT_TRUE(failureOf([&] { sheet.Cells(1, 1); }).endsWith(QStringLiteral("has been closed")));
    app->Quit();
    // After Quit, even asking for the workbook collection fails.
    EXPECT_EQ(failureOf([&] { app->Workbooks(); }), QStringLiteral("The spreadsheet instance has already quit"));
}

TEST(SpreadsheetApp, WindowOperationsNeedAHost)
{
    SpreadsheetContext context;
    auto app = SpreadsheetApp::create(&context);
    // With no window host in the context, showing fails and Visible stays false.
    EXPECT_EQ(failureOf([&] { app->setVisible(true); }), QStringLiteral("No window is available to show the spreadsheet"));
    EXPECT_FALSE(app->Visible());

    struct FakeHost final : SpreadsheetWindowHost {
        void setApplicationVisible(SpreadsheetApp&, bool visible) override { shown = visible; }
        std::optional<CellRange> pickRange(SpreadsheetApp& app, const QString& prompt, const QString& address,
                                           const QString& title) override
        {
            lastPrompt = prompt;
            lastTitle = title;
            // Resolves the given address on the first workbook's second sheet, Offset. This lets
            // the test check which sheet the picked range belongs to.
            return app.Workbooks()(1)->Sheets()(2).Range(address);
        }
        bool shown = false;
        QString lastPrompt;
        QString lastTitle;
    } host;
    context.windowHost = &host;
    app->Workbooks().Open(test::fixture(QStringLiteral("values.xlsx")));
    app->setVisible(true);
    EXPECT_TRUE(host.shown && app->Visible());
    const auto picked = app->InputBox(QStringLiteral("select range with mouse"), QStringLiteral("B2:D10"), 8);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->Address(), QStringLiteral("$B$2:$D$10"));
    EXPECT_EQ(picked->Worksheet().name(), QStringLiteral("Offset"));
    EXPECT_EQ(host.lastPrompt, QStringLiteral("select range with mouse"));
    // When no title is passed, the host receives an empty one.
    EXPECT_EQ(host.lastTitle, QString());
    app->InputBox(QStringLiteral("select range with mouse"), QStringLiteral("B2"), 8, QStringLiteral("Range"));
    EXPECT_EQ(host.lastTitle, QStringLiteral("Range"));
    // Called with type 2 and an empty prompt and default, InputBox fails instead of asking the
    // host.
    EXPECT_FALSE(failureOf([&] { app->InputBox({}, {}, 2); }).isEmpty());
    app->Quit();
    // Quit hides the window through the host.
    EXPECT_FALSE(host.shown);
}

} // namespace
} // namespace duolex
