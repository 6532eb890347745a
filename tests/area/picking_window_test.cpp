// Picking fields with the mouse: the "..." buttons of the area window, the
// instance's grid window and its range prompt, answered from the test.
#include "app/app_context.h"
#include "app/main_window.h"
#include "app/results_window_host.h"
#include "app/settings_store.h"
#include "app/window_test_support.h"
#include "area/area_window.h"
#include "area/spreadsheet_window.h"
#include "area/spreadsheet_windows.h"
#include "spreadsheet/spreadsheet_session.h"
#include "support/biff_builder.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace duolex {
namespace {

using test::button;
using test::child;
using test::field;
using test::label;
using test::option;
using test::sheetList;

std::string text(const QString& value) { return value.toStdString(); }

// Presses Escape in `widget`; should the prompt stay, the test fails and
// Cancel ends it rather than waiting for ever.
void escapeOrFail(SpreadsheetWindow* window, QWidget* widget)
{
    QTest::keyClick(widget, Qt::Key_Escape);
    QTimer::singleShot(3000, window, [window] {
        if (button(*window, "CancelButton")->isVisible()) {
            ADD_FAILURE() << "Escape left the prompt up";
            button(*window, "CancelButton")->click();
        }
    });
}

// How the test answers the prompt: on which sheet, which areas (each an
// address, selected as with Ctrl), and OK or Cancel.
struct Answer {
    QString sheet;
    QStringList areas;
    bool ok = true;
    bool closeWindow = false; // the window's close box instead of a button
    bool escape = false;      // Escape instead of a button
    bool untouched = false;   // OK at once, on the sheet and selection offered
};

class PickingTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::rememberWorkbooks(test::fixture(QStringLiteral("narrow-a.xlsx")), test::fixture(QStringLiteral("narrow-b.xlsx")));
        context.homePageDraw = test::noHomePage;
        main.Form_Load(0);
        button(main, "chkNext")->click();
        QObject::connect(&spreadsheetWindows, &SpreadsheetWindows::promptShown, &spreadsheetWindows,
                         [this](SpreadsheetWindow* window) { answerPrompt(window); });
    }
    void TearDown() override
    {
        if (context.session.App1)
            closeExcelFiles(context.session);
    }

    void answerPrompt(SpreadsheetWindow* window)
    {
        prompts.push_back({label(*window, "Prompt")->text(), field(*window, "Address")->text()});
        shownApp1 = context.session.App1->Visible();
        sheetShown = window->currentSheetName();
        titleShown = window->windowTitle();
        if (answer.untouched) {
            button(*window, "OkButton")->click();
            return;
        }
        if (!answer.sheet.isEmpty())
            window->showSheet(answer.sheet);
        QTableView* grid = window->currentGrid();
        grid->clearSelection();
        for (const QString& area : answer.areas) {
            // Each area as the user drags it: a press on its first cell, a
            // release on its last, Ctrl held for every area after the first.
            const auto cells = area.split(u':');
            const auto index = [&](const QString& cell) {
                const int letters = int(std::find_if(cell.begin(), cell.end(), [](QChar c) { return c.isDigit(); }) -
                                        cell.begin());
                int column = 0;
                for (QChar c : cell.left(letters))
                    column = column * 26 + (c.unicode() - 'A' + 1);
                return grid->model()->index(cell.mid(letters).toInt() - 1, column - 1);
            };
            const QModelIndex first = index(cells.front()), last = index(cells.back());
            grid->scrollTo(first);
            const Qt::KeyboardModifiers ctrl = area == answer.areas.front() ? Qt::NoModifier : Qt::ControlModifier;
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, ctrl, grid->visualRect(first).center());
            if (last != first)
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, ctrl | Qt::ShiftModifier,
                                  grid->visualRect(last).center());
        }
        addressShown = field(*window, "Address")->text();
        if (answer.closeWindow)
            window->close();
        else if (answer.escape)
            escapeOrFail(window, window->currentGrid());
        else
            button(*window, answer.ok ? "OkButton" : "CancelButton")->click();
    }

    // Presses a "..." button with the answer to give.
    void pick(const char* name, Answer given)
    {
        answer = std::move(given);
        prompts.clear();
        button(area, name)->click();
        EXPECT_EQ(prompts.size(), 1u);
        // The instance is hidden again, whatever the answer.
        EXPECT_FALSE(context.session.App1->Visible());
        EXPECT_FALSE(context.session.App2->Visible());
        EXPECT_EQ(spreadsheetWindows.windowOf(*context.session.App1), nullptr);
    }

    AppContext context;
    test::RecordingNotifier notices{context.reporting};
    ResultsWindowHost host{context};
    SpreadsheetWindows spreadsheetWindows{context};
    MainWindow main{context};
    AreaWindow area{context};
    Answer answer;
    std::vector<std::pair<QString, QString>> prompts; // prompt text, default shown
    QString addressShown;
    QString sheetShown; // when the prompt came up
    QString titleShown; // the window's title while the prompt is up
    bool shownApp1 = false;
};

TEST_F(PickingTest, RangeButtonsWriteTheAddressAndShowItsSheet)
{
    sheetList(area, "Combo1")->setCurrentIndex(1); // Records: $A$1:$D$6
    pick("PushButton7", {QStringLiteral("Headers"), {QStringLiteral("B2:D10")}});
    EXPECT_EQ(text(prompts[0].first), "select range with mouse");
    EXPECT_EQ(text(prompts[0].second), "$A$1:$D$6"); // the field's text offered
    EXPECT_TRUE(shownApp1);
    EXPECT_EQ(text(addressShown), "$B$2:$D$10"); // the address field followed the mouse
    EXPECT_EQ(text(field(area, "txtRange1")->text()), "$B$2:$D$10");
    EXPECT_EQ(text(sheetList(area, "Combo1")->currentText()), "Headers"); // without the used range refilled

    // Several areas, joined by ",".
    pick("PushButton3", {QStringLiteral("Offset"), {QStringLiteral("C3:D4"), QStringLiteral("F7")}});
    EXPECT_EQ(text(field(area, "txtRange2")->text()), "$C$3:$D$4,$F$7");
    EXPECT_EQ(text(sheetList(area, "Combo2")->currentText()), "Offset");

    // The window opens on the sheet chosen in the list, which the last pick set.
    pick("PushButton7", {QString(), {QStringLiteral("C3")}, false});
    EXPECT_EQ(text(sheetShown), "Headers");
    EXPECT_EQ(text(titleShown), "Range (Excel File #1) - narrow-a.xlsx");
    EXPECT_EQ(text(sheetList(area, "Combo2")->currentText()), "Offset");
    pick("PushButton3", {QString(), {QStringLiteral("C3")}, false});
    EXPECT_EQ(text(sheetShown), "Offset");
    EXPECT_EQ(text(titleShown), "Range (Excel File #2) - narrow-b.xlsx");

    // Cancel leaves every field as it was.
    pick("PushButton7", {QStringLiteral("Records"), {QStringLiteral("A1")}, false});
    EXPECT_EQ(text(field(area, "txtRange1")->text()), "$B$2:$D$10");
    EXPECT_EQ(text(sheetList(area, "Combo1")->currentText()), "Headers");

    // By mode: the columns or the rows of the selection.
    option(area, "Option2")->click();
    pick("PushButton7", {QStringLiteral("Headers"), {QStringLiteral("B2:D10")}});
    EXPECT_EQ(text(field(area, "txtRange1")->text()), "$B:$D");
    option(area, "Option3")->click();
    pick("PushButton7", {QStringLiteral("Headers"), {QStringLiteral("B2:D10")}});
    EXPECT_EQ(text(field(area, "txtRange1")->text()), "$2:$10");
    EXPECT_TRUE(notices.notices.empty()) << text(notices.texts().join(u'\n'));
}

TEST_F(PickingTest, BoundButtonsFillOneOrBothFields)
{
    sheetList(area, "Combo1")->setCurrentIndex(2);
    option(area, "Option2")->click();
    pick("PushButton8", {QStringLiteral("Headers"), {QStringLiteral("B4:C9")}});
    EXPECT_EQ(text(prompts[0].second), "$1:$1"); // start 1, end empty
    EXPECT_EQ(text(field(area, "txtStartColumn")->text()), "4");
    EXPECT_EQ(text(field(area, "txtEndColumn")->text()), "9");
    pick("PushButton8", {QStringLiteral("Headers"), {QStringLiteral("C7")}});
    EXPECT_EQ(text(prompts[0].second), "$4:$9");
    EXPECT_EQ(text(field(area, "txtStartColumn")->text()), "4");
    EXPECT_EQ(text(field(area, "txtEndColumn")->text()), "7");

    option(area, "Option3")->click();
    pick("PushButton2", {QStringLiteral("Headers"), {QStringLiteral("C1:E1")}});
    EXPECT_EQ(text(prompts[0].second), "$A:$A");
    EXPECT_EQ(text(field(area, "txtStartColumn")->text()), "C");
    EXPECT_EQ(text(field(area, "txtEndColumn")->text()), "E");
    pick("PushButton2", {QStringLiteral("Headers"), {QStringLiteral("AB5")}});
    EXPECT_EQ(text(field(area, "txtStartColumn")->text()), "AB");
    EXPECT_EQ(text(field(area, "txtEndColumn")->text()), "E");
}

TEST_F(PickingTest, ListButtonsNameEveryColumnOrRowPicked)
{
    sheetList(area, "Combo1")->setCurrentIndex(1);
    option(area, "Option2")->click();
    pick("PushButton9", {QStringLiteral("Records"), {QStringLiteral("A1:C1"), QStringLiteral("E1")}});
    EXPECT_EQ(text(prompts[0].second), "$A:$D");
    EXPECT_EQ(text(field(area, "txtIdentifyingColumns")->text()), "A, B, C, E");
    EXPECT_EQ(text(sheetList(area, "Combo1")->currentText()), "Records");

    option(area, "Option3")->click();
    pick("PushButton10", {QStringLiteral("Records"), {QStringLiteral("B2:D5"), QStringLiteral("F7")}});
    EXPECT_EQ(text(field(area, "txtIgnoreColumns")->text()), "2, 3, 4, 5, 7");
    pick("PushButton10", {QStringLiteral("Records"), {QStringLiteral("B2")}, false});
    EXPECT_EQ(text(field(area, "txtIgnoreColumns")->text()), "2, 3, 4, 5, 7");
    pick("PushButton10", {QStringLiteral("Records"), {QStringLiteral("B2")}, true, true}); // closed: cancelled
    EXPECT_EQ(text(field(area, "txtIgnoreColumns")->text()), "2, 3, 4, 5, 7");
    // A long list is kept whole (a line edit holds 32,767 characters unless told).
    pick("PushButton10", {QStringLiteral("Records"), {QStringLiteral("A1:A20000")}});
    EXPECT_TRUE(field(area, "txtIgnoreColumns")->text().endsWith(QStringLiteral(", 19999, 20000")))
        << text(field(area, "txtIgnoreColumns")->text().right(40));
    // Cells of one row name that row once.
    pick("PushButton10", {QStringLiteral("Records"), {QStringLiteral("A3:D3")}});
    EXPECT_EQ(text(field(area, "txtIgnoreColumns")->text()), "3");
    EXPECT_TRUE(notices.notices.empty()) << text(notices.texts().join(u'\n'));
}

TEST_F(PickingTest, TheWindowOpensOnTheListsSheetAndOkOrEscapeLeaveTheListAlone)
{
    sheetList(area, "Combo1")->setCurrentIndex(1); // Records
    pick("PushButton7", {QStringLiteral("Headers"), {QStringLiteral("B2:D10")}});
    ASSERT_EQ(text(sheetList(area, "Combo1")->currentText()), "Headers");

    // The user chooses another sheet in the list: the next pick opens there,
    // not on the sheet the window last showed.
    sheetList(area, "Combo1")->setCurrentIndex(1);
    const QString range = field(area, "txtRange1")->text();
    pick("PushButton7", {QString(), {}, true, false, false, true});
    EXPECT_EQ(text(sheetShown), "Records");
    // OK without a change keeps the list's sheet, and the field its range.
    EXPECT_EQ(text(sheetList(area, "Combo1")->currentText()), "Records");
    EXPECT_EQ(field(area, "txtRange1")->text(), range);

    // Escape cancels like Cancel: nothing changes, the instance is hidden.
    pick("PushButton7", {QStringLiteral("Offset"), {QStringLiteral("A1")}, true, false, true});
    EXPECT_EQ(text(sheetList(area, "Combo1")->currentText()), "Records");
    EXPECT_EQ(field(area, "txtRange1")->text(), range);

    // Without a sheet chosen, the first; the title names the field by its label.
    sheetList(area, "Combo1")->setCurrentIndex(0);
    option(area, "Option1")->click();
    pick("PushButton7", {QString(), {QStringLiteral("A1")}, false});
    EXPECT_EQ(text(sheetShown), "Records");
    sheetList(area, "Combo1")->setCurrentIndex(2); // Headers
    option(area, "Option2")->click();
    pick("PushButton9", {QString(), {QStringLiteral("A1")}, false});
    EXPECT_EQ(text(sheetShown), "Headers");
    EXPECT_EQ(text(titleShown), "Identifying Columns (Excel File #1) - narrow-a.xlsx");
    pick("PushButton8", {QString(), {QStringLiteral("A1")}, false});
    EXPECT_EQ(text(titleShown), "End Row (Excel File #1) - narrow-a.xlsx");
    EXPECT_TRUE(notices.notices.empty()) << text(notices.texts().join(u'\n'));
}

TEST(SpreadsheetWindow, TheAddressFollowsTheKeyboardAndCtrlEndGoesToTheLastUsedCell)
{
    const SpreadsheetContext context;
    const auto app = OpenExcelFile(test::fixture(QStringLiteral("narrow-a.xlsx")), context);
    SpreadsheetWindow window(app->Workbooks()(1));
    ASSERT_EQ(window.currentSheetName(), QStringLiteral("Records")); // cells A1:D6
    QStringList addresses;
    QString title;
    QObject::connect(&window, &SpreadsheetWindow::promptShown, &window, [&] {
        title = window.windowTitle();
        QTableView* grid = window.currentGrid();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        addresses << field(window, "Address")->text();
        QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
        addresses << field(window, "Address")->text();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        addresses << field(window, "Address")->text();
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
        addresses << field(window, "Address")->text();
        button(window, "OkButton")->click();
    });
    const auto picked =
        window.askForRange(QStringLiteral("select range with mouse"), QStringLiteral("$A$1"), QStringLiteral("Range"));
    EXPECT_EQ(addresses, (QStringList{QStringLiteral("$A$2"), QStringLiteral("$A$2:$B$2"), QStringLiteral("$D$6"),
                                      QStringLiteral("$A$1:$D$6")}));
    ASSERT_TRUE(picked);
    EXPECT_EQ(text(picked->Address()), "$A$1:$D$6");
    EXPECT_EQ(text(title), "Range - narrow-a.xlsx");
    EXPECT_EQ(text(window.windowTitle()), "narrow-a.xlsx"); // the prompt's title goes with it

    // Escape in the address field cancels too.
    QObject::disconnect(&window, &SpreadsheetWindow::promptShown, nullptr, nullptr);
    QObject::connect(&window, &SpreadsheetWindow::promptShown, &window,
                     [&] { escapeOrFail(&window, field(window, "Address")); });
    EXPECT_FALSE(window.askForRange(QStringLiteral("select range with mouse"), QStringLiteral("$A$1")));
    app->Quit();
}

TEST(SpreadsheetWindow, ShowsTheWholeGridAndTakesTypedAddresses)
{
    const SpreadsheetContext context;
    const auto app = OpenExcelFile(test::fixture(QStringLiteral("narrow-a.xlsx")), context);
    SpreadsheetWindow window(app->Workbooks()(1));
    const QTabWidget* tabs = child<QTabWidget>(&window, "Tabs");
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Offset"));
    QTableView* grid = window.currentGrid();
    EXPECT_EQ(grid->model()->rowCount(), 1048576);
    EXPECT_EQ(grid->model()->columnCount(), 16384);
    EXPECT_EQ(grid->model()->headerData(27, Qt::Horizontal).toString(), QStringLiteral("AB"));
    EXPECT_EQ(grid->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    EXPECT_EQ(grid->model()->index(1, 1).data().toString(), QStringLiteral("Anna"));
    EXPECT_EQ(grid->model()->index(1, 0).data().toString(), QStringLiteral("1001"));

    QObject::connect(&window, &SpreadsheetWindow::promptShown, &window, [&] {
        // A typed address selects its cells; one that is not an address is refused.
        field(window, "Address")->clear();
        QTest::keyClicks(field(window, "Address"), QStringLiteral("B2:c3,$E:$E"));
        EXPECT_EQ(grid->selectionModel()->selection().size(), 2);
        EXPECT_TRUE(grid->selectionModel()->isSelected(grid->model()->index(2, 2)));
        field(window, "Address")->setText(QStringLiteral("nonsense"));
        button(window, "OkButton")->click();
        EXPECT_TRUE(label(window, "Problem")->isVisible());
        field(window, "Address")->setText(QStringLiteral("B2:c3,$E:$E"));
        button(window, "OkButton")->click();
    });
    const auto picked = window.askForRange(QStringLiteral("select range with mouse"), QStringLiteral("$A$1"));
    ASSERT_TRUE(picked);
    EXPECT_EQ(text(picked->Address()), "$B$2:$C$3,$E:$E");
    EXPECT_EQ(text(picked->Worksheet().name()), "Records");
    app->Quit();
}

TEST(SpreadsheetWindow, SheetsWithoutCellsAndNamesWithAmpersands)
{
    // A worksheet "R&D" holding 5 in A1, and a chart sheet.
    using namespace test;
    BiffBuilder biff;
    biff.biff8Globals();
    biff.boundSheet(QByteArray(1, '\x03') + QByteArray(1, '\0') + QByteArray("R&D"))
        .boundSheet(QByteArray(1, '\x06') + QByteArray(1, '\0') + QByteArray("Chart1"), 2)
        .record(0x000A, {});
    biff.sheetStartsHere(0).record(0x0809, bof(0x0600, 0x0010)).record(0x0203, cellHead(0, 0) + f64(5)).record(0x000A, {});
    biff.sheetStartsHere(1).record(0x0809, bof(0x0600, 0x0020)).record(0x000A, {});
    QTemporaryDir folder;
    const SpreadsheetContext context;
    const QString chart = writeCompoundFile(folder.path(), QStringLiteral("chart.xls"), "Workbook", biff.stream());
    const auto app = OpenExcelFile(chart, context);

    SpreadsheetWindow window(app->Workbooks()(1));
    const QTabWidget* tabs = child<QTabWidget>(&window, "Tabs");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("R&&D")); // shown as "R&D", not as a shortcut
    EXPECT_EQ(window.currentSheetName(), QStringLiteral("R&D"));
    EXPECT_EQ(window.currentGrid()->model()->rowCount(), 65536); // the format's grid
    EXPECT_EQ(window.currentGrid()->model()->index(0, 0).data().toString(), QStringLiteral("5"));

    QObject::connect(&window, &SpreadsheetWindow::promptShown, &window, [&] {
        window.showSheet(QStringLiteral("Chart1"));
        EXPECT_EQ(window.currentGrid(), nullptr);
        button(window, "OkButton")->click(); // nothing to pick on a chart: said, and the prompt stays
        EXPECT_TRUE(label(window, "Problem")->isVisible());
        EXPECT_EQ(label(window, "Problem")->text(), QStringLiteral("This sheet has no cells to select."));
        window.showSheet(QStringLiteral("R&D"));
        field(window, "Address")->setText(QStringLiteral("A1:B2"));
        button(window, "OkButton")->click();
    });
    const auto picked = window.askForRange(QStringLiteral("select range with mouse"), QString());
    ASSERT_TRUE(picked);
    EXPECT_EQ(text(picked->Address()), "$A$1:$B$2");
    EXPECT_EQ(text(picked->Worksheet().name()), "R&D");
    app->Quit();
}

} // namespace
} // namespace duolex
