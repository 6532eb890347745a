// Picking fields with the mouse: the "..." buttons of the area window, the
// instance's grid window and its range prompt, answered from the test.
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
#include <functional>
#include <gtest/gtest.h>

namespace duolex {
namespace {

std::string text(const QString& value) { return value.toStdString(); }

// How the test answers the prompt: on which sheet, which areas (each an
// address, selected as with Ctrl), and OK or Cancel.
struct Answer {
    QString sheet;
    QStringList areas;
    bool ok = true;
    bool closeWindow = false; // the window's close box instead of a button
};

class PickingTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::rememberWorkbooks(test::fixture(QStringLiteral("narrow-a.xlsx")), test::fixture(QStringLiteral("narrow-b.xlsx")));
        main.Form_Load(0);
        main.chkNext->click();
        QObject::connect(&spreadsheetWindows, &SpreadsheetWindows::promptShown, &spreadsheetWindows,
                         [this](SpreadsheetWindow* window) { answerPrompt(window); });
    }
    void TearDown() override
    {
        if (spreadsheetSession().App1)
            closeExcelFiles();
    }

    void answerPrompt(SpreadsheetWindow* window)
    {
        prompts.push_back({window->Prompt->text(), window->Address->text()});
        shownApp1 = spreadsheetSession().App1->Visible();
        sheetShown = window->currentSheetName();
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
        addressShown = window->Address->text();
        if (answer.closeWindow)
            window->close();
        else
            (answer.ok ? window->OkButton : window->CancelButton)->click();
    }

    // Presses a "..." button with the answer to give.
    void pick(QPushButton* button, Answer given)
    {
        answer = std::move(given);
        prompts.clear();
        button->click();
        EXPECT_EQ(prompts.size(), 1u);
        // The instance is hidden again, whatever the answer.
        EXPECT_FALSE(spreadsheetSession().App1->Visible());
        EXPECT_FALSE(spreadsheetSession().App2->Visible());
        EXPECT_EQ(spreadsheetWindows.windowOf(*spreadsheetSession().App1), nullptr);
    }

    test::RecordingNotifier notices;
    ResultsWindowHost host;
    SpreadsheetWindows spreadsheetWindows;
    MainWindow main;
    AreaWindow area;
    Answer answer;
    std::vector<std::pair<QString, QString>> prompts; // prompt text, default shown
    QString addressShown;
    QString sheetShown; // when the prompt came up
    bool shownApp1 = false;
};

TEST_F(PickingTest, RangeButtonsWriteTheAddressAndShowItsSheet)
{
    area.Combo1->setCurrentIndex(1); // Records: $A$1:$D$6
    pick(area.PushButton7, {QStringLiteral("Headers"), {QStringLiteral("B2:D10")}});
    EXPECT_EQ(text(prompts[0].first), "select range with mouse");
    EXPECT_EQ(text(prompts[0].second), "$A$1:$D$6"); // the field's text offered
    EXPECT_TRUE(shownApp1);
    EXPECT_EQ(text(addressShown), "$B$2:$D$10"); // the address field followed the mouse
    EXPECT_EQ(text(area.txtRange1->text()), "$B$2:$D$10");
    EXPECT_EQ(text(area.Combo1->currentText()), "Headers"); // without the used range refilled

    // Several areas, joined by ",".
    pick(area.PushButton3, {QStringLiteral("Offset"), {QStringLiteral("C3:D4"), QStringLiteral("F7")}});
    EXPECT_EQ(text(area.txtRange2->text()), "$C$3:$D$4,$F$7");
    EXPECT_EQ(text(area.Combo2->currentText()), "Offset");

    // The window opens again on the sheet last picked from.
    pick(area.PushButton7, {QString(), {QStringLiteral("C3")}, false});
    EXPECT_EQ(text(sheetShown), "Headers");

    // Cancel leaves every field as it was.
    pick(area.PushButton7, {QStringLiteral("Records"), {QStringLiteral("A1")}, false});
    EXPECT_EQ(text(area.txtRange1->text()), "$B$2:$D$10");
    EXPECT_EQ(text(area.Combo1->currentText()), "Headers");

    // By mode: the columns or the rows of the selection.
    area.Option2->click();
    pick(area.PushButton7, {QStringLiteral("Headers"), {QStringLiteral("B2:D10")}});
    EXPECT_EQ(text(area.txtRange1->text()), "$B:$D");
    area.Option3->click();
    pick(area.PushButton7, {QStringLiteral("Headers"), {QStringLiteral("B2:D10")}});
    EXPECT_EQ(text(area.txtRange1->text()), "$2:$10");
    EXPECT_TRUE(notices.notices.empty()) << text(notices.texts().join(u'\n'));
}

TEST_F(PickingTest, BoundButtonsFillOneOrBothFields)
{
    area.Combo1->setCurrentIndex(2);
    area.Option2->click();
    pick(area.PushButton8, {QStringLiteral("Headers"), {QStringLiteral("B4:C9")}});
    EXPECT_EQ(text(prompts[0].second), "$1:$1"); // start 1, end empty
    EXPECT_EQ(text(area.txtStartColumn->text()), "4");
    EXPECT_EQ(text(area.txtEndColumn->text()), "9");
    pick(area.PushButton8, {QStringLiteral("Headers"), {QStringLiteral("C7")}});
    EXPECT_EQ(text(prompts[0].second), "$4:$9");
    EXPECT_EQ(text(area.txtStartColumn->text()), "4");
    EXPECT_EQ(text(area.txtEndColumn->text()), "7");

    area.Option3->click();
    pick(area.PushButton2, {QStringLiteral("Headers"), {QStringLiteral("C1:E1")}});
    EXPECT_EQ(text(prompts[0].second), "$A:$A");
    EXPECT_EQ(text(area.txtStartColumn->text()), "C");
    EXPECT_EQ(text(area.txtEndColumn->text()), "E");
    pick(area.PushButton2, {QStringLiteral("Headers"), {QStringLiteral("AB5")}});
    EXPECT_EQ(text(area.txtStartColumn->text()), "AB");
    EXPECT_EQ(text(area.txtEndColumn->text()), "E");
}

TEST_F(PickingTest, ListButtonsNameEveryColumnOrRowPicked)
{
    area.Combo1->setCurrentIndex(1);
    area.Option2->click();
    pick(area.PushButton9, {QStringLiteral("Records"), {QStringLiteral("A1:C1"), QStringLiteral("E1")}});
    EXPECT_EQ(text(prompts[0].second), "$A:$D");
    EXPECT_EQ(text(area.txtIdentifyingColumns->text()), "A, B, C, E");
    EXPECT_EQ(text(area.Combo1->currentText()), "Records");

    area.Option3->click();
    pick(area.PushButton10, {QStringLiteral("Records"), {QStringLiteral("B2:D5"), QStringLiteral("F7")}});
    EXPECT_EQ(text(area.txtIgnoreColumns->text()), "2, 3, 4, 5, 7");
    pick(area.PushButton10, {QStringLiteral("Records"), {QStringLiteral("B2")}, false});
    EXPECT_EQ(text(area.txtIgnoreColumns->text()), "2, 3, 4, 5, 7");
    pick(area.PushButton10, {QStringLiteral("Records"), {QStringLiteral("B2")}, true, true}); // closed: cancelled
    EXPECT_EQ(text(area.txtIgnoreColumns->text()), "2, 3, 4, 5, 7");
    // A long list is kept whole (a line edit holds 32,767 characters unless told).
    pick(area.PushButton10, {QStringLiteral("Records"), {QStringLiteral("A1:A20000")}});
    EXPECT_TRUE(area.txtIgnoreColumns->text().endsWith(QStringLiteral(", 19999, 20000")))
        << text(area.txtIgnoreColumns->text().right(40));
    // Cells of one row name that row once.
    pick(area.PushButton10, {QStringLiteral("Records"), {QStringLiteral("A3:D3")}});
    EXPECT_EQ(text(area.txtIgnoreColumns->text()), "3");
    EXPECT_TRUE(notices.notices.empty()) << text(notices.texts().join(u'\n'));
}

TEST(SpreadsheetWindow, ShowsTheWholeGridAndTakesTypedAddresses)
{
    const auto app = OpenExcelFile(test::fixture(QStringLiteral("narrow-a.xlsx")));
    SpreadsheetWindow window(app->Workbooks()(1));
    ASSERT_EQ(window.Tabs->count(), 3);
    EXPECT_EQ(window.Tabs->tabText(2), QStringLiteral("Offset"));
    QTableView* grid = window.currentGrid();
    EXPECT_EQ(grid->model()->rowCount(), 1048576);
    EXPECT_EQ(grid->model()->columnCount(), 16384);
    EXPECT_EQ(grid->model()->headerData(27, Qt::Horizontal).toString(), QStringLiteral("AB"));
    EXPECT_EQ(grid->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    EXPECT_EQ(grid->model()->index(1, 1).data().toString(), QStringLiteral("Anna"));
    EXPECT_EQ(grid->model()->index(1, 0).data().toString(), QStringLiteral("1001"));

    QObject::connect(&window, &SpreadsheetWindow::promptShown, &window, [&] {
        // A typed address selects its cells; one that is not an address is refused.
        window.Address->clear();
        QTest::keyClicks(window.Address, QStringLiteral("B2:c3,$E:$E"));
        EXPECT_EQ(grid->selectionModel()->selection().size(), 2);
        EXPECT_TRUE(grid->selectionModel()->isSelected(grid->model()->index(2, 2)));
        window.Address->setText(QStringLiteral("nonsense"));
        window.OkButton->click();
        EXPECT_TRUE(window.Problem->isVisible());
        window.Address->setText(QStringLiteral("B2:c3,$E:$E"));
        window.OkButton->click();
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
    const auto app = OpenExcelFile(writeCompoundFile(folder.path(), QStringLiteral("chart.xls"), "Workbook", biff.stream()));

    SpreadsheetWindow window(app->Workbooks()(1));
    ASSERT_EQ(window.Tabs->count(), 2);
    EXPECT_EQ(window.Tabs->tabText(0), QStringLiteral("R&&D")); // shown as "R&D", not as a shortcut
    EXPECT_EQ(window.currentSheetName(), QStringLiteral("R&D"));
    EXPECT_EQ(window.currentGrid()->model()->rowCount(), 65536); // the format's grid
    EXPECT_EQ(window.currentGrid()->model()->index(0, 0).data().toString(), QStringLiteral("5"));

    QObject::connect(&window, &SpreadsheetWindow::promptShown, &window, [&] {
        window.showSheet(QStringLiteral("Chart1"));
        EXPECT_EQ(window.currentGrid(), nullptr);
        window.OkButton->click(); // nothing to pick on a chart: said, and the prompt stays
        EXPECT_TRUE(window.Problem->isVisible());
        EXPECT_EQ(window.Problem->text(), QStringLiteral("This sheet has no cells to select."));
        window.showSheet(QStringLiteral("R&D"));
        window.Address->setText(QStringLiteral("A1:B2"));
        window.OkButton->click();
    });
    const auto picked = window.askForRange(QStringLiteral("select range with mouse"), QString());
    ASSERT_TRUE(picked);
    EXPECT_EQ(text(picked->Address()), "$A$1:$B$2");
    EXPECT_EQ(text(picked->Worksheet().name()), "R&D");
    app->Quit();
}

} // namespace
} // namespace duolex
