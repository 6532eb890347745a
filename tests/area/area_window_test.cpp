// The area window driven through its controls: lists, modes, checks, runs.
#include "app/app_context.h"
#include "app/desktop_services.h"
#include "app/drawing_pane.h"
#include "app/main_window.h"
#include "app/results_window.h"
#include "app/results_window_host.h"
#include "app/settings_store.h"
#include "app/window_test_support.h"
#include "area/area_window.h"
#include "area/spreadsheet_windows.h"
#include "common/failure.h"
#include "spreadsheet/spreadsheet_session.h"
#include "support/biff_builder.h"
#include "support/test_support.h"
#include "engine/cell_text.h"
#include "workbook/workbook_loader.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace duolex {
namespace {

using test::button;
using test::child;
using test::field;
using test::label;
using test::option;
using test::sheetList;

// Converts to std::string so gtest prints the text on failure and compares it directly with string
// literals in EXPECT_EQ.
std::string text(const QString& value) { return value.toStdString(); }

// The main window holding narrow-a and narrow-b (sheets Records $A$1:$D$6,
// Headers $A$1:$D$12, Offset $C$3:$D$5), copies in a folder of their own, and
// the area window opened from it.
class AreaWindowTest : public testing::Test {
protected:
    // The windows work on copies in the test's own temporary folder rather than on the fixtures,
    // so a test that rewrites a workbook on disk leaves the shared fixtures untouched for other
    // tests.
    void SetUp() override
    {
        const QStringList books = test::copiesIn(
            folder.path(), {test::fixture(QStringLiteral("narrow-a.xlsx")), test::fixture(QStringLiteral("narrow-b.xlsx"))});
        // The copies, not the fixture paths, become the remembered pair that the main window loads
        // in Form_Load.
        test::rememberWorkbooks(books[0], books[1]);
        // No home page is drawn while the main window loads.
        context.homePageDraw = test::noHomePage;
        main.Form_Load(0);
        // "Next" hides the main window and opens the area window, which reads both workbooks into
        // the session; every test starts from here.
        button(main, "chkNext")->click();
    }
    // Some tests have already closed the workbooks or ended the program, which leaves App1 empty,
    // so the session is closed only when it still holds an instance.
    void TearDown() override
    {
        if (context.session.App1)
            closeExcelFiles(context.session);
    }

    // The user leaves the start field for another field of the window.
    void leaveStartField()
    {
        // A tab-away focus-out is sent straight to the field, so the window's leave-field check
        // runs at once, without moving real focus or spinning the event loop.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field(area, "txtStartColumn"), &out);
    }

    // Runs "Start Comparing" and waits for the results; the report's text.
    QString runAndReadReport()
    {
        // Clicks "Start Comparing", then waits until the results window is shown and has finished
        // loading its report.
        button(area, "chkFinish")->click();
        ResultsWindow* results = host.window();
        // On a timeout a placeholder is returned instead of reading a view that may hold nothing,
        // so the caller's contains() checks fail with readable text.
        if (!test::waitUntil([&] { return results->isVisible() && !results->loading(); }))
            return QStringLiteral("(no results)");
        // The report is read as rendered text from the page's body, so checks match what a user
        // would see, such as cell references like "Records!C3".
        QWebEngineView* report = child<QWebEngineView>(results, "WebBrowser2");
        return test::evaluate(report->page(), QStringLiteral("document.body.innerText")).toString();
    }

    // Members are built in the order declared and destroyed in reverse, so the windows and the
    // session are torn down before the temporary folder and its copies are removed.
    QTemporaryDir folder;
    AppContext context;
    // Records every notice raised through context.reporting, so tests count the messages and read
    // their text, title and icon instead of showing boxes.
    test::RecordingNotifier notices{context.reporting};
    // Counts how often the program is asked to end; tests that close the area window expect
    // exactly one end.
    test::EndProgramCounter ends{context};
    // Creates the results window on demand: made() tells whether it exists yet, and window()
    // returns it.
    ResultsWindowHost host{context};
    SpreadsheetWindows spreadsheetWindows{context};
    MainWindow main{context};
    AreaWindow area{context};
};

// The first list holds 4 entries: a blank entry at index 0, then the three sheets in order, so
// index 1 is Records, 2 Headers and 3 Offset. The same holds for the second list.
TEST_F(AreaWindowTest, OpensWithBothWorkbooksListedAndNothingChosen)
{
    EXPECT_TRUE(area.isVisible());
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(context.session.isOpen());
    ASSERT_EQ(sheetList(area, "Combo1")->count(), 4);
    EXPECT_EQ(sheetList(area, "Combo1")->itemText(0), QString());
    EXPECT_EQ(sheetList(area, "Combo1")->itemText(3), QStringLiteral("Offset"));
    EXPECT_EQ(sheetList(area, "Combo2")->count(), 4);
    // Both lists start with no current item (index -1), not on the blank entry, so nothing counts
    // as chosen.
    EXPECT_EQ(sheetList(area, "Combo1")->currentIndex(), -1);
    EXPECT_EQ(sheetList(area, "Combo2")->currentIndex(), -1);
    EXPECT_TRUE(option(area, "Option1")->isChecked());
    // The keyed modes stay disabled until a sheet is chosen on the first side, and the keyed-mode
    // frame stays hidden.
    EXPECT_FALSE(option(area, "Option2")->isEnabled());
    EXPECT_FALSE(option(area, "Option3")->isEnabled());
    EXPECT_FALSE(child<QGroupBox>(&area, "Frame4")->isVisible());
    EXPECT_EQ(area.windowTitle(), QStringLiteral("Duolex"));
    EXPECT_TRUE(notices.notices.empty()) << text(notices.texts().join(u'\n'));

    // Nothing chosen: the whole workbooks are compared, every sheet.
    const QString report = runAndReadReport();
    EXPECT_TRUE(report.contains(QStringLiteral("Headers!C3"))) << text(report.left(400));
    EXPECT_TRUE(report.contains(QStringLiteral("Records!")));
    // ReturnWindow records that the results came from the area window (Form2), so "Back" later
    // returns there.
    EXPECT_EQ(context.ReturnWindow, QStringLiteral("Form2"));
    EXPECT_FALSE(area.isVisible());
    EXPECT_TRUE(context.session.isOpen()); // opened again for the window's later use
}

TEST_F(AreaWindowTest, ChoosingSheetsFillsTheRangesAndEnablesTheKeyedModes)
{
    // Index 2 is Headers, whose used area in narrow-a is $A$1:$D$12.
    sheetList(area, "Combo1")->setCurrentIndex(2);
    EXPECT_EQ(text(field(area, "txtRange1")->text()), "$A$1:$D$12");
    EXPECT_TRUE(option(area, "Option2")->isEnabled());
    EXPECT_TRUE(option(area, "Option3")->isEnabled());
    // Each side is read from its own workbook, so narrow-b's Offset gives $A$1:$B$3 while
    // narrow-a's gives $C$3:$D$5.
    sheetList(area, "Combo2")->setCurrentIndex(3);
    EXPECT_EQ(text(field(area, "txtRange2")->text()), "$A$1:$B$3"); // narrow-b's Offset
    EXPECT_EQ(text(field(area, "txtRange1")->text()), "$A$1:$D$12"); // the other side is left alone

    // Going back to the blank entry clears that side's range and disables the keyed modes again,
    // with the plain range mode still checked.
    sheetList(area, "Combo1")->setCurrentIndex(0); // the blank entry
    EXPECT_EQ(field(area, "txtRange1")->text(), QString());
    EXPECT_FALSE(option(area, "Option2")->isEnabled());
    EXPECT_TRUE(option(area, "Option1")->isChecked());
    sheetList(area, "Combo2")->setCurrentIndex(0);
    EXPECT_EQ(field(area, "txtRange2")->text(), QString());
}

TEST_F(AreaWindowTest, AFailingListHandlerIsReportedWithItsNameAndTheWindowGoesOn)
{
    // With the workbooks closed, the list handlers can no longer read a sheet, so each selection
    // fails inside its handler.
    closeExcelFiles(context.session); // the workbooks gone under the window
    sheetList(area, "Combo2")->setCurrentIndex(1);
    ASSERT_EQ(notices.notices.size(), 1u);
    // The error trap names the failing handler as Form2.<control>_Click and titles the notice
    // "Application Error"; the field stays empty and the window stays usable.
    EXPECT_TRUE(notices.notices[0].text.contains(QStringLiteral("Form2.Combo2_Click"))) << text(notices.notices[0].text);
    EXPECT_EQ(text(notices.notices[0].title), "Application Error");
    EXPECT_EQ(field(area, "txtRange2")->text(), QString());
    sheetList(area, "Combo1")->setCurrentIndex(1);
    EXPECT_TRUE(notices.texts().last().contains(QStringLiteral("Form2.Combo1_Click")));
    EXPECT_TRUE(area.isVisible());
}

TEST_F(AreaWindowTest, ModesRelabelAndRefillTheFields)
{
    // Option2 compares rows keyed by columns, so the range field shows only the column span of
    // Offset's $C$3:$D$5, which is $C:$D, and the start/end fields now take row numbers.
    sheetList(area, "Combo1")->setCurrentIndex(3); // Offset, $C$3:$D$5
    option(area, "Option2")->click();
    EXPECT_TRUE(option(area, "Option2")->isChecked());
    EXPECT_EQ(text(field(area, "txtRange1")->text()), "$C:$D");
    EXPECT_EQ(text(label(area, "lblSelectRange")->text()), "Select Columns to include:");
    EXPECT_EQ(text(label(area, "lblStartColumn")->text()), "Start Row:");
    EXPECT_EQ(text(label(area, "lblEndColumn")->text()), "End Row:");
    EXPECT_EQ(text(label(area, "lblIdentifyingColumns")->text()), "Identifying Columns:");
    EXPECT_EQ(text(label(area, "lblIgnoreColumns")->text()), "Ignore Columns:");
    // The start row defaults to 1; the second side's range field, its pick button and its caption
    // are hidden, and the caption text is cleared.
    EXPECT_EQ(text(field(area, "txtStartColumn")->text()), "1");
    EXPECT_TRUE(child<QGroupBox>(&area, "Frame4")->isVisible());
    EXPECT_FALSE(field(area, "txtRange2")->isVisible());
    EXPECT_FALSE(button(area, "PushButton3")->isVisible());
    EXPECT_FALSE(label(area, "lblCompareRange")->isVisible());
    EXPECT_EQ(label(area, "lblCompareRange")->text(), QString());

    // End row and key are typed here to show that a sheet change in the same mode refills only the
    // column span, Records' $A$1:$D$6 giving $A:$D.
    field(area, "txtEndColumn")->setText(QStringLiteral("4"));
    field(area, "txtIdentifyingColumns")->setText(QStringLiteral("A"));
    sheetList(area, "Combo1")->setCurrentIndex(1); // another sheet, same mode: its columns
    EXPECT_EQ(text(field(area, "txtRange1")->text()), "$A:$D");

    // Option3 compares columns keyed by rows: the range becomes Records' row span $1:$6, the start
    // field defaults to column A, and the end and key fields are cleared.
    option(area, "Option3")->click();
    EXPECT_EQ(text(field(area, "txtRange1")->text()), "$1:$6");
    EXPECT_EQ(text(field(area, "txtStartColumn")->text()), "A");
    EXPECT_EQ(field(area, "txtEndColumn")->text(), QString());
    EXPECT_EQ(field(area, "txtIdentifyingColumns")->text(), QString());
    EXPECT_EQ(text(label(area, "lblSelectRange")->text()), "Select Rows to include:");
    EXPECT_EQ(text(label(area, "lblStartColumn")->text()), "Start Columns:");
    EXPECT_EQ(text(label(area, "lblEndColumn")->text()), "End Columns:");
    EXPECT_EQ(text(label(area, "lblIdentifyingColumns")->text()), "Identifying Rows:");
    EXPECT_EQ(text(label(area, "lblIgnoreColumns")->text()), "Ignore Rows:");

    // The plain range mode restores the full address $A$1:$D$6 and shows the second side's field
    // and button again.
    option(area, "Option1")->click();
    EXPECT_EQ(text(field(area, "txtRange1")->text()), "$A$1:$D$6");
    EXPECT_EQ(text(label(area, "lblSelectRange")->text()), "Range:");
    EXPECT_EQ(text(label(area, "lblCompareRange")->text()), "Range:");
    EXPECT_TRUE(field(area, "txtRange2")->isVisible());
    EXPECT_TRUE(button(area, "PushButton3")->isVisible());
    EXPECT_FALSE(child<QGroupBox>(&area, "Frame4")->isVisible());

    // Long captions stay clear of their fields.
    option(area, "Option2")->click();
    // Each pair gives the caption and the field it belongs to; the longest captions appear in the
    // keyed modes.
    const std::pair<const char*, const char*> captions[] = {{"lblSelectRange", "txtRange1"},
                                                            {"lblStartColumn", "txtStartColumn"},
                                                            {"lblIdentifyingColumns", "txtIdentifyingColumns"}};
    for (const auto& [caption, box] : captions) {
        const QLabel* label = test::label(area, caption);
        const QLineEdit* field = test::field(area, box);
        // The caption must end strictly left of its field's left edge.
        EXPECT_LT(label->geometry().right(), field->x()) << text(label->text());
        // A label taller than about two font lines (2h - 2 px) counts as wrapped, so its width is
        // doubled. For example, with h = 16, a height over 30 px means two lines, and a 100 px
        // wide label must hold a caption of up to 240 px, allowing 40 px of slack.
        EXPECT_GE(label->width() * (label->height() > 2 * label->fontMetrics().height() - 2 ? 2 : 1),
                  label->fontMetrics().horizontalAdvance(label->text()) - 40)
            << text(label->text());
    }
    EXPECT_TRUE(notices.notices.empty()) << text(notices.texts().join(u'\n'));
}

TEST_F(AreaWindowTest, ChecksStopARunWithTheirMessages)
{
    // Option2 takes row numbers in the start field, so leaving it checks that the text is a
    // number.
    sheetList(area, "Combo1")->setCurrentIndex(1);
    option(area, "Option2")->click();
    field(area, "txtStartColumn")->setText(QStringLiteral("x"));
    leaveStartField();
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(text(notices.notices[0].text), "Please input numeric value");
    EXPECT_EQ(text(notices.notices[0].title), "Non Numeric Value");
    EXPECT_EQ(notices.notices[0].icon, NoticeIcon::Warning);
    // An empty field fails the same check and raises a second warning.
    field(area, "txtStartColumn")->clear(); // empty text is no number either
    leaveStartField();
    EXPECT_EQ(notices.notices.size(), 2u);

    // Numbers that read but run backwards (10 after 9) pass the focus check and are caught only
    // when the run starts.
    field(area, "txtStartColumn")->setText(QStringLiteral("10"));
    field(area, "txtEndColumn")->setText(QStringLiteral("9"));
    button(area, "chkFinish")->click();
    ASSERT_EQ(notices.notices.size(), 3u);
    EXPECT_EQ(text(notices.notices[2].text), "Start row must not be greater than end row.");
    EXPECT_EQ(text(notices.notices[2].title), "Invalid Range");
    EXPECT_TRUE(area.isVisible());
    EXPECT_FALSE(host.made() && host.window()->isVisible());
    // The run opens the session before it checks the bounds, so the session is open even though
    // the run stopped.
    EXPECT_TRUE(context.session.isOpen()); // from the run's first step

    // In Option3 the start and end fields hold column letters, so the numeric check on leaving is
    // skipped and the notice count stays at 3.
    option(area, "Option3")->click();
    field(area, "txtStartColumn")->setText(QStringLiteral("x")); // letters are not checked
    leaveStartField();
    EXPECT_EQ(notices.notices.size(), 3u);
    // C comes after B, which gives the column form of the same ordering check.
    field(area, "txtStartColumn")->setText(QStringLiteral("C"));
    field(area, "txtEndColumn")->setText(QStringLiteral("B"));
    button(area, "chkFinish")->click();
    ASSERT_EQ(notices.notices.size(), 4u);
    EXPECT_EQ(text(notices.notices[3].text), "Start column must not be greater than end column.");
    EXPECT_TRUE(area.isVisible());
}

TEST_F(AreaWindowTest, AStartBeyondTheUsedCellsIsSaidToLeaveNothingToCompare)
{
    sheetList(area, "Combo1")->setCurrentIndex(1);
    option(area, "Option2")->click();
    // The last row holding a value in either sheet is 7, so a start row of 20 leaves no rows; the
    // run stops with a message titled "Duolex" rather than showing an empty result.
    field(area, "txtStartColumn")->setText(QStringLiteral("20"));
    button(area, "chkFinish")->click();
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(text(notices.texts()[0]), "The area to compare is empty: the start row, 20, lies beyond row 7, the last "
                                         "that holds a value in either sheet");
    EXPECT_EQ(text(notices.notices[0].title), "Duolex");
    // Passes when the results window was never made, or exists but has an empty summary, so no
    // run's summary appears.
    EXPECT_FALSE(host.made() && !label(*host.window(), "lblSummary")->text().isEmpty()); // no run's summary

    option(area, "Option3")->click();
    // Column D is the last column used, so E leaves no columns; only the start of this message is
    // checked.
    field(area, "txtStartColumn")->setText(QStringLiteral("E"));
    button(area, "chkFinish")->click();
    ASSERT_EQ(notices.notices.size(), 2u);
    EXPECT_TRUE(notices.texts()[1].startsWith(QStringLiteral(
        "The area to compare is empty: the start column, E, lies beyond column D, the last that holds a value in "
        "either sheet")))
        << text(notices.texts()[1]);
}

TEST_F(AreaWindowTest, RunsEachModeAndComesBackToTheSameFields)
{
    // Range: rows 2 to 4 of Records on both sides.
    sheetList(area, "Combo1")->setCurrentIndex(1);
    // Both sides on Records, limited to rows 2 to 4, so row 6 and every other sheet fall outside
    // the run.
    sheetList(area, "Combo2")->setCurrentIndex(1);
    field(area, "txtRange1")->setText(QStringLiteral("$A$2:$D$4"));
    field(area, "txtRange2")->setText(QStringLiteral("$A$2:$D$4"));
    QString report = runAndReadReport();
    EXPECT_TRUE(report.contains(QStringLiteral("Records!C3"))) << text(report.left(600));
    // In this range there are exactly two changed cells, C3 among them, and no missing ones.
    EXPECT_EQ(text(label(*host.window(), "lblSummary")->text()), "2 differences: 2 different, 0 missing");
    EXPECT_FALSE(report.contains(QStringLiteral("Records!A6")));
    EXPECT_FALSE(report.contains(QStringLiteral("Headers!")));
    EXPECT_EQ(context.ReturnWindow, QStringLiteral("Form2"));

    // "Back" returns to the area window with the range and sheet as they were before the run.
    button(*host.window(), "PushButton8")->click(); // "< Back"
    EXPECT_TRUE(area.isVisible());
    EXPECT_EQ(text(field(area, "txtRange1")->text()), "$A$2:$D$4");
    EXPECT_EQ(sheetList(area, "Combo1")->currentIndex(), 1);

    // Rows keyed by column A: record 1006, row 7, is only in file #2.
    option(area, "Option2")->click();
    field(area, "txtIdentifyingColumns")->setText(QStringLiteral("A"));
    report = runAndReadReport();
    EXPECT_TRUE(report.contains(QStringLiteral("Identifying columns: A"))) << text(report);
    EXPECT_TRUE(report.contains(QStringLiteral("narrow-a.xlsx!Records!A7"))) << text(report);
    EXPECT_EQ(text(label(*host.window(), "lblSummary")->text()),
              "3 differences in the identifying columns A: 1 different, 2 missing");
    button(*host.window(), "PushButton8")->click();

    // Columns of Headers keyed by row 1: "South" and "Central" each on one side.
    sheetList(area, "Combo1")->setCurrentIndex(2);
    option(area, "Option3")->click();
    field(area, "txtIdentifyingColumns")->setText(QStringLiteral("1"));
    report = runAndReadReport();
    EXPECT_TRUE(report.contains(QStringLiteral("Headers!"))) << text(report.left(600));
    EXPECT_EQ(text(label(*host.window(), "lblSummary")->text()),
              "4 differences in the identifying rows 1: 4 different, 0 missing");
    EXPECT_EQ(notices.notices.size(), 0u) << text(notices.texts().join(u'\n'));

    // Back to the main window and into the area window again: as left.
    button(*host.window(), "PushButton8")->click();
    // Leaving and reopening through the main window keeps the mode, the chosen sheet and the key,
    // because the files did not change.
    button(area, "chkBack")->click();
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(area.isVisible());
    button(main, "chkNext")->click();
    EXPECT_TRUE(area.isVisible());
    EXPECT_TRUE(option(area, "Option3")->isChecked());
    EXPECT_EQ(sheetList(area, "Combo1")->currentIndex(), 2);
    EXPECT_EQ(text(field(area, "txtIdentifyingColumns")->text()), "1");
}

TEST_F(AreaWindowTest, TheAlignBoxIsOneSavedSettingOfBothWindowsAndAlignsTheRuns)
{
    // Unchecking the main window's box unchecks the area window's box at once, because both show
    // one setting.
    child<QCheckBox>(&main, "chkAlign")->setChecked(false);
    EXPECT_FALSE(child<QCheckBox>(&area, "chkAlign")->isChecked());
    EXPECT_EQ(text(child<QCheckBox>(&area, "chkAlign")->text()), "Align inserted and deleted rows and columns");

    // Checked here: saved, and checked in the main window once it shows again.
    child<QCheckBox>(&area, "chkAlign")->click();
    EXPECT_TRUE(child<QCheckBox>(&area, "chkAlign")->isChecked());
    EXPECT_EQ(GetSetting(setting::kAlign, {}), QStringLiteral("1"));

    // Rows keyed by column A, aligned: records paired by their IDs.
    sheetList(area, "Combo1")->setCurrentIndex(1);
    sheetList(area, "Combo2")->setCurrentIndex(1);
    option(area, "Option2")->click();
    field(area, "txtIdentifyingColumns")->setText(QStringLiteral("A"));
    QString report = runAndReadReport();
    // A keyed run with alignment on states that its rows were paired by key.
    EXPECT_TRUE(report.contains(QStringLiteral("Rows aligned by key:"))) << text(report.left(600));
    button(*host.window(), "PushButton8")->click();

    // The whole workbooks from the main window, aligned by content.
    button(area, "chkBack")->click();
    // The main window shows the box checked after coming back, so the setting made in the area
    // window reached it.
    EXPECT_TRUE(child<QCheckBox>(&main, "chkAlign")->isChecked());
    // PushButton5 runs the main window's whole-workbook comparison; the report is read the same
    // way as runAndReadReport does.
    button(main, "PushButton5")->click();
    ResultsWindow* results = host.window();
    ASSERT_TRUE(test::waitUntil([&] { return results->isVisible() && !results->loading(); }));
    report = test::evaluate(child<QWebEngineView>(results, "WebBrowser2")->page(),
                            QStringLiteral("document.body.innerText"))
                 .toString();
    EXPECT_TRUE(report.contains(QStringLiteral("Records: columns aligned by content:"))) << text(report.left(600));
    button(*results, "PushButton8")->click();

    // Unchecked in the main window: saved, and the area window shows it when it opens.
    child<QCheckBox>(&main, "chkAlign")->click();
    // Unchecking in the main window saves "0", and the area window shows it unchecked when it
    // opens next.
    EXPECT_EQ(GetSetting(setting::kAlign, {}), QStringLiteral("0"));
    button(main, "chkNext")->click();
    EXPECT_FALSE(child<QCheckBox>(&area, "chkAlign")->isChecked());
    EXPECT_EQ(notices.notices.size(), 0u) << text(notices.texts().join(u'\n'));
}

TEST_F(AreaWindowTest, TheFormulasBoxIsOneSavedSettingOfBothWindowsAndHasFormulasRead)
{
    // The area window read its workbooks without formulas; checked there,
    // the box has them read again with their formulas for the next run.
    button(area, "chkBack")->click();
    const QStringList books = test::copiesIn(folder.path(), {test::fixture(QStringLiteral("formula-pair-a.xlsx")),
                                                             test::fixture(QStringLiteral("formula-pair-b.xlsx"))});
    field(main, "Text1")->setText(books[0]);
    field(main, "Text2")->setText(books[1]);
    EXPECT_FALSE(child<QCheckBox>(&main, "chkFormulas")->isChecked());
    EXPECT_EQ(text(child<QCheckBox>(&main, "chkFormulas")->text()), "Compare formulas");
    button(main, "chkNext")->click();
    // The area window read the workbooks without formulas, since the box was off when it opened.
    EXPECT_FALSE(context.session.options.formulas);
    // Checking the box in the area window saves it and has the next run read the workbooks again
    // with formulas, so the session's option is on afterwards.
    child<QCheckBox>(&area, "chkFormulas")->click();
    EXPECT_EQ(GetSetting(setting::kFormulas, {}), QStringLiteral("1"));
    QString report = runAndReadReport();
    EXPECT_TRUE(report.contains(QStringLiteral("Different formula"))) << text(report.left(600));
    EXPECT_TRUE(text(label(*host.window(), "lblSummary")->text()).find(" formulas") != std::string::npos)
        << text(label(*host.window(), "lblSummary")->text());
    EXPECT_TRUE(context.session.options.formulas);
    button(*host.window(), "PushButton8")->click();

    // Shown checked in the main window; unchecked there, no formula counts.
    button(area, "chkBack")->click();
    EXPECT_TRUE(child<QCheckBox>(&main, "chkFormulas")->isChecked());
    // Unchecked in the main window, the whole-workbook run's summary no longer mentions formulas.
    child<QCheckBox>(&main, "chkFormulas")->click();
    EXPECT_EQ(GetSetting(setting::kFormulas, {}), QStringLiteral("0"));
    button(main, "PushButton5")->click();
    ResultsWindow* results = host.window();
    ASSERT_TRUE(test::waitUntil([&] { return results->isVisible() && !results->loading(); }));
    EXPECT_EQ(text(label(*results, "lblSummary")->text()).find("formula"), std::string::npos)
        << text(label(*results, "lblSummary")->text());
    EXPECT_EQ(notices.notices.size(), 0u) << text(notices.texts().join(u'\n'));
}

// Answers the windows' dialogs as a user would: each answer fills the
// dialog's fields and presses OK (or Cancel) once the dialog is shown;
// OK pressed on fields that do not read leaves the dialog open, and the
// next answer is given.
class DialogAnswers final : public DesktopServices {
public:
    using Answer = std::function<void(QDialog&)>;
    // Installs itself as the context's desktop services for its lifetime and puts the real
    // services back when destroyed, so dialogs are answered here rather than shown.
    explicit DialogAnswers(AppContext& context) : context_(context) { context_.desktop = this; }
    ~DialogAnswers() override { context_.desktop = &DesktopServices::real(); }
    // Runs every queued answer against the dialog, in order and without showing it modally,
    // stopping at the first one that closes the dialog; the dialog's result is then returned.
    int runDialog(QDialog& dialog) override
    {
        // Counts the dialogs shown, so a test can tell that several answers were given to one
        // dialog.
        ++shown;
        bool closed = false;
        QObject::connect(&dialog, &QDialog::finished, [&] { closed = true; });
        // std::exchange empties the queue before the answers run, so a later dialog gets no
        // answers unless the test queues new ones.
        for (const Answer& answer : std::exchange(answers, {})) {
            answer(dialog);
            if (closed)
                break;
        }
        return dialog.result();
    }
    // Answers to give, in order, to the next dialog that is run.
    std::vector<Answer> answers;
    int shown = 0;

private:
    AppContext& context_;
};

// Multi-line fields such as the skip lists are plain-text edits; any other named field is taken as
// a line edit.
void fill(QDialog& dialog, const char* name, const QString& value)
{
    if (auto* plain = dialog.findChild<QPlainTextEdit*>(QLatin1String(name)))
        plain->setPlainText(value);
    else
        child<QLineEdit>(&dialog, name)->setText(value);
}

// Clicks the OK button of the dialog's button box named "buttons"; the dialog closes only if its
// fields read.
void pressOk(QDialog& dialog) { child<QDialogButtonBox>(&dialog, "buttons")->button(QDialogButtonBox::Ok)->click(); }

TEST_F(AreaWindowTest, TheOptionsDialogIsOneSavedSettingOfBothWindowsAndEveryRunHonoursIt)
{
    DialogAnswers dialogs(context);
    // The rule workbooks are set in the main window, whose "Options..." button opens the dialog.
    button(area, "chkBack")->click();
    const QStringList books = test::copiesIn(folder.path(), {test::fixture(QStringLiteral("rules-a.xlsx")),
                                                             test::fixture(QStringLiteral("rules-b.xlsx"))});
    field(main, "Text1")->setText(books[0]);
    field(main, "Text2")->setText(books[1]);

    // A value that does not read: the message names the field and the
    // value, and the dialog stays open; then values that read are saved.
    QStringList seen;
    // All three answers go to the same dialog: the first two are refused and keep it open, and the
    // third closes it. After the second answer, seen holds 1 text; after the third, it holds 1 + 2
    // = 3, the tolerance message twice and then the skip-columns message.
    dialogs.answers = {
        [&](QDialog& dialog) {
            fill(dialog, "txtTolerance", QStringLiteral("-0.25"));
            pressOk(dialog);
        },
        [&](QDialog& dialog) {
            seen << notices.texts();
            fill(dialog, "txtTolerance", QStringLiteral("0.25"));
            fill(dialog, "txtSkipColumns", QStringLiteral("D-"));
            pressOk(dialog);
        },
        [&](QDialog& dialog) {
            seen << notices.texts();
            fill(dialog, "txtSkipColumns", QString());
            child<QCheckBox>(&dialog, "chkIgnoreCase")->setChecked(true);
            // Trailing blank lines in the skip-sheets list are dropped, so only "Log" is saved.
            fill(dialog, "txtSkipSheets", QStringLiteral("Log\n\n"));
            pressOk(dialog);
        },
    };
    EXPECT_EQ(text(button(main, "btnOptions")->text()), "Options...");
    button(main, "btnOptions")->click();
    // One dialog took all three answers.
    EXPECT_EQ(dialogs.shown, 1);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(text(seen[0]), "Tolerance \"-0.25\": not a number of 0 or more (digits with a decimal point, such as "
                             "0.001 or 1e-9)");
    EXPECT_TRUE(seen[2].startsWith(QStringLiteral("Skip columns \"D-\":"))) << text(seen[2]);
    // The refusal messages are cleared so the later checks count only notices from the runs.
    notices.notices.clear();
    const RuleTexts saved = rulesSetting();
    EXPECT_EQ(saved.Tolerance, QStringLiteral("0.25"));
    EXPECT_TRUE(saved.IgnoreCase);
    EXPECT_FALSE(saved.IgnoreBlanks);
    EXPECT_EQ(saved.SkipSheets, QStringList{QStringLiteral("Log")});
    EXPECT_EQ(GetSetting(setting::kSkipSheets, {}), QStringLiteral("Log"));

    // The main window's run: the rules stated, cells within them not reported.
    button(main, "PushButton5")->click();
    ResultsWindow* results = host.window();
    ASSERT_TRUE(test::waitUntil([&] { return results->isVisible() && !results->loading(); }));
    QWebEngineView* reportPane = child<QWebEngineView>(results, "WebBrowser2");
    QString report = test::evaluate(reportPane->page(), QStringLiteral("document.body.innerText")).toString();
    // The whole-workbook run states its rules at the top of the report, and the values they cover
    // are left out of it.
    EXPECT_TRUE(report.contains(QStringLiteral("Rules: numbers within 0.25, case ignored, sheet Log skipped")))
        << text(report.left(600));
    EXPECT_FALSE(report.contains(QStringLiteral("979.135851626699")));
    EXPECT_FALSE(report.contains(QStringLiteral("Straße")));
    EXPECT_TRUE(report.contains(QStringLiteral("1.7500001")));
    // rfind with position 0 tests only that the summary starts with "13 differences".
    EXPECT_EQ(text(label(*results, "lblSummary")->text()).rfind("13 differences", 0), 0u)
        << text(label(*results, "lblSummary")->text());
    EXPECT_EQ(notices.notices.size(), 0u) << text(notices.texts().join(u'\n'));
    button(*results, "PushButton8")->click();

    // The area window's dialog shows the saved rules; Cancel keeps them.
    button(main, "chkNext")->click();
    // The area window's dialog shows the saved rules. The tolerance typed here is dropped by
    // Cancel, so the saved rules stay as they were.
    dialogs.answers = {[&](QDialog& dialog) {
        EXPECT_EQ(child<QLineEdit>(&dialog, "txtTolerance")->text(), QStringLiteral("0.25"));
        EXPECT_TRUE(child<QCheckBox>(&dialog, "chkIgnoreCase")->isChecked());
        EXPECT_EQ(dialog.findChild<QPlainTextEdit*>(QStringLiteral("txtSkipSheets"))->toPlainText(),
                  QStringLiteral("Log"));
        fill(dialog, "txtTolerance", QStringLiteral("5"));
        child<QDialogButtonBox>(&dialog, "buttons")->button(QDialogButtonBox::Cancel)->click();
    }};
    button(area, "btnOptions")->click();
    EXPECT_EQ(dialogs.shown, 2);
    EXPECT_EQ(rulesSetting(), saved);

    // A range of the first sheet: its skipped column D left out, the
    // tolerance applied; the rules stated in the range's documents too,
    // but for the sheets, which only the whole workbooks skip.
    sheetList(area, "Combo1")->setCurrentIndex(1);
    field(area, "txtRange1")->setText(QStringLiteral("$A$1:$D$7"));
    // The rules are changed straight in the settings, not through the dialog, so the run reads the
    // saved rules when it starts.
    saveRulesSetting([&] {
        RuleTexts rules = saved;
        rules.SkipColumns = QStringLiteral("D");
        return rules;
    }());
    report = runAndReadReport();
    // A range run states the tolerance, the ignored case and the skipped column, but not the
    // skipped sheet, since sheets are skipped only in whole-workbook runs.
    EXPECT_TRUE(report.contains(QStringLiteral("Rules: numbers within 0.25, case ignored, column D skipped\n")))
        << text(report.left(600));
    EXPECT_FALSE(report.contains(QStringLiteral("1007")));
    EXPECT_TRUE(report.contains(QStringLiteral("5.1")));
    EXPECT_EQ(text(label(*host.window(), "lblSummary")->text()).rfind("4 differences", 0), 0u)
        << text(label(*host.window(), "lblSummary")->text());
    EXPECT_EQ(notices.notices.size(), 0u) << text(notices.texts().join(u'\n'));
    // Resets the saved rules so they do not carry into later tests through the settings.
    saveRulesSetting({});
}

TEST_F(AreaWindowTest, BoundsToTheGridsEdgeCostOnlyTheCellsThatExist)
{
    // Each mode asked to the last row and column of the grid: the empty rows
    // and columns beyond Records' cells fold, so the run reports the same
    // differences and draws little more than for the used area.
    const auto drawing = [&] {
        // WebBrowser1 is the results window's drawing pane; its HTML shows how much was drawn.
        QWebEngineView* drawingPane = child<QWebEngineView>(host.window(), "WebBrowser1");
        return test::evaluate(drawingPane->page(), QStringLiteral("document.body.innerHTML")).toString();
    };
    sheetList(area, "Combo1")->setCurrentIndex(1);
    // XFD is the grid's last column and 1048575 one row short of its last, so the range reaches
    // far past Records' used cells.
    field(area, "txtRange1")->setText(QStringLiteral("$A$1:$XFD$1048575"));
    QString report = runAndReadReport();
    EXPECT_TRUE(report.contains(QStringLiteral("Records!C3"))) << text(report.left(600));
    EXPECT_TRUE(report.contains(QStringLiteral("Records!A7"))) << text(report.left(600));
    // Empty rows beyond the data fold into one marker, which keeps the drawing under 10,000
    // characters.
    EXPECT_TRUE(drawing().contains(QStringLiteral("empty rows")));
    EXPECT_LT(drawing().size(), 10000);
    button(*host.window(), "PushButton8")->click();

    option(area, "Option2")->click();
    // Keyed rows over every column, with the end row at the grid's last row, 1048576.
    field(area, "txtRange1")->setText(QStringLiteral("$A:$XFD"));
    field(area, "txtEndColumn")->setText(QStringLiteral("1048576"));
    report = runAndReadReport();
    EXPECT_TRUE(report.contains(QStringLiteral("Records!C3"))) << text(report.left(600));
    // The report echoes the bounds as given, not as folded.
    EXPECT_TRUE(report.contains(QStringLiteral("Start column: A; end column: XFD"))) << text(report.left(600));
    EXPECT_TRUE(drawing().contains(QStringLiteral("empty rows")));
    EXPECT_LT(drawing().size(), 10000);
    button(*host.window(), "PushButton8")->click();

    option(area, "Option3")->click();
    // Keyed columns over every row, with the end column at the grid's last column, XFD.
    field(area, "txtRange1")->setText(QStringLiteral("$1:$1048576"));
    field(area, "txtEndColumn")->setText(QStringLiteral("XFD"));
    report = runAndReadReport();
    EXPECT_TRUE(report.contains(QStringLiteral("Records!C3"))) << text(report.left(600));
    EXPECT_TRUE(report.contains(QStringLiteral("end row: 1048576"))) << text(report.left(600));
    EXPECT_TRUE(drawing().contains(QStringLiteral("empty rows")));
    EXPECT_LT(drawing().size(), 10000);
    EXPECT_EQ(notices.notices.size(), 0u) << text(notices.texts().join(u'\n'));
}

// What the session holds of one workbook: its instance, its workbook and
// the cells its reader produced. A workbook read again has new ones.
struct HeldWorkbook {
    // Compared by pointer, so equality means the very same instance, not an equal one.
    std::shared_ptr<SpreadsheetApp> app;
    std::shared_ptr<Workbook> book;
    // The address of the workbook's cell data, or null when no workbook is held; a changed address
    // shows the workbook was read again.
    const WorkbookData* cells;

    // The defaulted comparison compares the two shared pointers and the cell pointer, so two
    // HeldWorkbooks are equal only when they refer to the same objects.
    bool operator==(const HeldWorkbook&) const = default;
};

HeldWorkbook held(const SpreadsheetSession& session, int file)
{
    // Any file number other than 1 selects the second workbook.
    const std::shared_ptr<Workbook>& book = file == 1 ? session.Book1 : session.Book2;
    return {file == 1 ? session.App1 : session.App2, book, book ? &book->data() : nullptr};
}

TEST_F(AreaWindowTest, RunsAgainOnTheWorkbooksItReadUntilAFileChangesOnDisk)
{
    // Read once, as the window opened.
    const HeldWorkbook first1 = held(context.session, 1), first2 = held(context.session, 2);
    ASSERT_TRUE(first1.book && first2.book);

    // Two runs, in two modes, and neither reads a workbook again.
    sheetList(area, "Combo1")->setCurrentIndex(1);
    sheetList(area, "Combo2")->setCurrentIndex(1);
    field(area, "txtRange1")->setText(QStringLiteral("$A$2:$D$4"));
    field(area, "txtRange2")->setText(QStringLiteral("$A$2:$D$4"));
    EXPECT_TRUE(runAndReadReport().contains(QStringLiteral("Records!C3")));
    button(*host.window(), "PushButton8")->click();
    // After a range run, both sides still hold the very objects read when the window opened.
    EXPECT_TRUE(held(context.session, 1) == first1 && held(context.session, 2) == first2);
    option(area, "Option2")->click();
    field(area, "txtIdentifyingColumns")->setText(QStringLiteral("A"));
    EXPECT_TRUE(runAndReadReport().contains(QStringLiteral("Records!A7")));
    // "Save as Workbook..." writes the keyed run's workbook from the held
    // workbooks, reading nothing again.
    struct SavingDesktop final : DesktopServices {
        QString path;
        QString chooseFileToSave(QWidget*, const QString&, const QString&, const QString&) override { return path; }
    } desktop;
    desktop.path = QDir(folder.path()).filePath(QStringLiteral("keyed.xlsx"));
    context.desktop = &desktop;
    button(*host.window(), "SaveWorkbookButton")->click();
    // The real services are restored before any further check, so a failed assertion does not
    // leave the stub installed.
    context.desktop = &DesktopServices::real();
    EXPECT_EQ(notices.texts(), QStringList{QStringLiteral("Saved %1.").arg(desktop.path)});
    notices.notices.clear();
    const std::shared_ptr<const WorkbookData> workbook = loadWorkbook(desktop.path);
    QStringList texts;
    // Collects the text of every stored cell in the saved workbook's first two sheets, read back
    // through the same loader and cell-text conversion used for comparing.
    for (int k = 0; k < 2; ++k)
        for (const StoredCell& cell : workbook->sheet(k).rows(1, kMaxRows))
            texts << CompareCellText(workbook->valueOf(cell), test::englishTexts());
    EXPECT_TRUE(texts.contains(QStringLiteral("Rows of one sheet"))) << text(texts.join(u'|'));
    EXPECT_TRUE(texts.contains(QStringLiteral("Records and Records: columns A - D, rows 1 - 7; identifying columns A")))
        << text(texts.join(u'|'));
    // The joined cells show a row of the differences table: sheet, both addresses, the kind of
    // difference and the two values.
    EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("|Records|A4|A4|Different value|X|Y|"))) << text(texts.join(u'|'));
    button(*host.window(), "PushButton8")->click();
    EXPECT_TRUE(held(context.session, 1) == first1 && held(context.session, 2) == first2);
    // Saving did not quit either instance.
    EXPECT_FALSE(first1.app->hasQuit() || first2.app->hasQuit());

    // File 2 saved again, now holding file 1's cells: the next run reads it
    // (with file 1, as the session opens both afresh) and compares what it
    // holds now.
    const QString path2 = context.session.path2;
    // File 2 is replaced by a copy of file 1, so after a reread the two sides match.
    ASSERT_TRUE(QFile::remove(path2));
    ASSERT_TRUE(QFile::copy(context.session.path1, path2));
    QFile saved(path2);
    ASSERT_TRUE(saved.open(QIODevice::ReadWrite));
    // The modification time is set 5 seconds after the time the session recorded for file 2, so
    // the next run sees file 2 as changed.
    ASSERT_TRUE(saved.setFileTime(context.session.modified2.addSecs(5), QFileDevice::FileModificationTime));
    saved.close();
    runAndReadReport();
    // Both sides now hold the same cells, so the keyed run finds no differences.
    EXPECT_EQ(text(label(*host.window(), "lblSummary")->text()), "No differences in the identifying columns A");
    const HeldWorkbook second2 = held(context.session, 2);
    ASSERT_TRUE(second2.book);
    EXPECT_NE(second2.book, first2.book);
    EXPECT_NE(second2.cells, first2.cells);
    // The old instance of file 2 has quit and its workbook is closed, and file 1 was read again
    // too, because the session opens both afresh.
    EXPECT_TRUE(first2.app->hasQuit() && first2.book->isClosed());
    EXPECT_NE(held(context.session, 1).book, first1.book);

    // And the run after that reads nothing again.
    const HeldWorkbook second1 = held(context.session, 1);
    button(*host.window(), "PushButton8")->click();
    runAndReadReport();
    // With no further change on disk, the next run reuses the objects from the reread.
    EXPECT_TRUE(held(context.session, 1) == second1 && held(context.session, 2) == second2);
    EXPECT_TRUE(notices.notices.empty()) << text(notices.texts().join(u'\n'));
}

TEST_F(AreaWindowTest, ComingBackAfterAMainWindowRunOrWithOtherFiles)
{
    sheetList(area, "Combo1")->setCurrentIndex(1);
    button(area, "chkBack")->click();
    // A whole-workbook run from the main window closes the session when it finishes, which leaves
    // App1 empty.
    button(main, "PushButton5")->click(); // a whole-workbook run closes the session
    ASSERT_TRUE(test::waitUntil([&] { return host.window()->isVisible(); }));
    EXPECT_FALSE(context.session.App1);
    button(*host.window(), "PushButton8")->click();
    button(main, "chkNext")->click();
    EXPECT_TRUE(context.session.isOpen()); // reopened for the window
    // The same pair of files keeps the lists and the chosen sheet, so the range still shows
    // Records' $A$1:$D$6.
    EXPECT_EQ(sheetList(area, "Combo1")->currentIndex(), 1);  // same files: lists kept
    EXPECT_EQ(text(field(area, "txtRange1")->text()), "$A$1:$D$6");

    button(area, "chkBack")->click();
    // A different first file makes the window list its sheets afresh and clear the choice, the
    // range and the keyed modes.
    field(main, "Text1")->setText(test::fixture(QStringLiteral("compare-a.xlsx")));
    button(main, "chkNext")->click();
    EXPECT_EQ(sheetList(area, "Combo1")->currentIndex(), -1); // other files: listed afresh
    EXPECT_NE(sheetList(area, "Combo1")->itemText(1), QStringLiteral("Records"));
    EXPECT_EQ(field(area, "txtRange1")->text(), QString());
    EXPECT_FALSE(option(area, "Option2")->isEnabled());
    EXPECT_EQ(text(context.session.Book1->FullName()), text(field(main, "Text1")->text()));

    // Closing the area window ends the program once and closes the session.
    area.close();
    EXPECT_EQ(ends.ends, 1);
    EXPECT_FALSE(context.session.App1);
}

TEST_F(AreaWindowTest, AFailedRunShowsNoResultsNeitherEmptyNorAnEarlierRuns)
{
    sheetList(area, "Combo1")->setCurrentIndex(1);
    sheetList(area, "Combo2")->setCurrentIndex(1);
    const QString report = runAndReadReport();
    ASSERT_TRUE(report.contains(QStringLiteral("Records!C3"))) << text(report.left(600));
    button(*host.window(), "PushButton8")->click();

    // A range that names no cells: said once, and the window stays with its
    // fields; the results window does not come back with the last run's rows.
    field(area, "txtRange1")->setText(QStringLiteral("not a range"));
    // An unreadable range is reported once with its own message, titled "Duolex", not through the
    // error trap.
    button(area, "chkFinish")->click();
    // A field that does not read is the user's to put right: a message of its
    // own, quoting the field, not the error trap's report.
    ASSERT_EQ(notices.notices.size(), 1u) << text(notices.texts().join(u'\n'));
    EXPECT_EQ(text(notices.texts()[0]), "\"not a range\" is not a cell address of the sheet \"Records\" (A1 notation "
                                         "such as $A$1:$F$20, $A:$F or $1:$20)");
    EXPECT_EQ(text(notices.notices[0].title), "Duolex");
    EXPECT_TRUE(area.isVisible());
    // The results window stays hidden, so the earlier run's rows are not shown again.
    EXPECT_FALSE(host.window()->isVisible());
    EXPECT_EQ(text(field(area, "txtRange1")->text()), "not a range");
    EXPECT_TRUE(context.session.isOpen()); // for the window's picking, as after a run

    // Put right, the next run shows its own results.
    field(area, "txtRange1")->setText(QStringLiteral("$A$2:$D$4"));
    field(area, "txtRange2")->setText(QStringLiteral("$A$2:$D$4"));
    EXPECT_TRUE(runAndReadReport().contains(QStringLiteral("Records!C3")));
    // The successful run adds no notice, so the count stays at 1.
    EXPECT_EQ(notices.notices.size(), 1u);
    button(*host.window(), "PushButton8")->click();

    // The keyed modes' fields likewise, each named.
    option(area, "Option2")->click();
    // The key "A, 2" fails on its second item, which is a number where a column letter is
    // expected.
    field(area, "txtIdentifyingColumns")->setText(QStringLiteral("A, 2"));
    button(area, "chkFinish")->click();
    field(area, "txtIdentifyingColumns")->setText(QStringLiteral("A"));
    // "5x" is not a row number; with a valid key, the end-row check gives the third message.
    field(area, "txtEndColumn")->setText(QStringLiteral("5x"));
    button(area, "chkFinish")->click();
    ASSERT_EQ(notices.notices.size(), 3u) << text(notices.texts().join(u'\n'));
    EXPECT_EQ(text(notices.texts()[1]), "Identifying columns \"A, 2\": \"2\" is not a column (column letters such "
                                         "as A or AB, or a run such as B-D)");
    EXPECT_EQ(text(notices.texts()[2]), "End row \"5x\" is not a row number (1 to 1048576)");
    // Each field message is titled "Duolex", which sets them apart from the error trap's
    // "Application Error".
    for (const Notice& notice : notices.notices)
        EXPECT_EQ(text(notice.title), "Duolex");
    EXPECT_FALSE(host.window()->isVisible());
}

TEST_F(AreaWindowTest, ARunShowsItsProgressHereAndClicksMeanwhileAreHeldBack)
{
    // Nothing chosen: the whole workbooks, which let events run per row.
    int progressMaximum = -1;
    ASSERT_TRUE(context.session.isOpen());
    std::shared_ptr<SpreadsheetApp> running;
    // What a user does while the run lets events through: it reads the progress bar and clicks
    // every control. user.acted() confirms it ran.
    test::AtEventPump user([&] {
        running = context.session.App1;
        progressMaximum = child<QProgressBar>(&area, "ProgressBar1")->maximum();
        // Real mouse clicks on Start, Back and the two pick buttons during the run must all be
        // held back.
        for (const char* name : {"chkFinish", "chkBack", "PushButton7", "PushButton3"})
            QTest::mouseClick(button(area, name), Qt::LeftButton);
        QTest::mouseClick(option(area, "Option2"), Qt::LeftButton);
        button(area, "chkFinish")->click();
        // The run keeps the instance it started with, so none of the held-back clicks reopened or
        // closed the workbooks.
        EXPECT_EQ(context.session.App1, running);
    }); // while comparing: the workbooks stay open from the window's start
    const QString report = runAndReadReport();
    ASSERT_TRUE(user.acted());
    ASSERT_TRUE(running);
    EXPECT_TRUE(report.contains(QStringLiteral("Headers!C3"))) << text(report.left(400));
    // The progress is shown on the area window's bar, whose maximum exceeds 1; the hidden main
    // window's bar keeps its maximum of 100.
    EXPECT_GT(progressMaximum, 1); // this window's bar, not the hidden main window's
    EXPECT_EQ(child<QProgressBar>(&main, "ProgressBar1")->maximum(), 100);
    EXPECT_FALSE(main.isVisible());
    // The click on Option2 during the run was held back, so the plain range mode is still checked.
    EXPECT_TRUE(option(area, "Option1")->isChecked());
    EXPECT_TRUE(notices.notices.empty()) << text(notices.texts().join(u'\n'));
    button(*host.window(), "PushButton8")->click();
    EXPECT_TRUE(area.isVisible());
    const QProgressBar* progress = child<QProgressBar>(&area, "ProgressBar1");
    // After returning, the bar is back at its minimum.
    EXPECT_EQ(progress->value(), progress->minimum());
}

TEST_F(AreaWindowTest, ClosingTheWindowDuringARunCancelsItAndEndsTheProgram)
{
    // Closes the area window while the comparison is still running.
    test::AtEventPump user([&] {
        ASSERT_TRUE(context.session.isOpen()); // comparing
        area.close();
    });
    button(area, "chkFinish")->click();
    ASSERT_TRUE(user.acted());
    EXPECT_EQ(ends.ends, 1);
    EXPECT_TRUE(notices.notices.empty()) << text(notices.texts().join(u'\n'));
    // The cancelled run shows no results, closes both instances, ends the program once, and leaves
    // no override cursor, such as a busy cursor, in place.
    EXPECT_FALSE(host.made() && host.window()->isVisible());
    EXPECT_FALSE(context.session.App1 || context.session.App2);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Where a label sits against its field: it ends a little before the field,
// on the field's centre line, and is as wide as its caption needs (on two
// lines when the room before the field is short).
void expectBeside(const QLabel* label, const QWidget* field, const QWidget* before)
{
    // A 6 px gap separates the label from its field: a label whose right edge is at x = 93 puts
    // its field at x = 100.
    const QRect place = label->geometry();
    const std::string name = text(label->text());
    EXPECT_EQ(place.right() + 1 + 6, field->x()) << name;
    // The vertical centres of label and field may differ by at most 1 px, which allows for
    // rounding.
    EXPECT_LE(std::abs(place.center().y() - field->geometry().center().y()), 1) << name;
    // The label must start after the widget before it on the same line, or 8 px in from the
    // window's left edge when there is none.
    EXPECT_GE(place.left(), before ? before->geometry().right() + 1 : 8) << name;
    // A label that wraps is taken to use two lines, so twice its width must hold the caption, and
    // its height must fit two font lines.
    const int lines = label->wordWrap() ? 2 : 1;
    EXPECT_GE(place.width() * lines, label->fontMetrics().horizontalAdvance(label->text())) << name;
    EXPECT_GE(place.height(), lines * label->fontMetrics().height()) << name;
}

TEST_F(AreaWindowTest, WidensWithItsListsAndFieldsAndEveryLabelEndsBeforeItsField)
{
    sheetList(area, "Combo1")->setCurrentIndex(1);
    // The height is recorded so the test can check that widening never changes it.
    const int height = area.height();
    const QRect list = sheetList(area, "Combo1")->geometry(), range = field(area, "txtRange1")->geometry(),
                pick = button(area, "PushButton7")->geometry(), start = button(area, "chkFinish")->geometry(),
                bound = field(area, "txtStartColumn")->geometry();
    for (const int extra : {0, 400}) {
        // Asks for 100 px more height as well, to check that the window keeps its height fixed.
        area.resize(area.minimumWidth() + extra, height + 100);
        ASSERT_TRUE(test::waitUntil([&] { return area.width() == area.minimumWidth() + extra; }));
        EXPECT_EQ(area.height(), height);
        // With 400 px extra, the lists widen by half of it, 200 px.
        EXPECT_EQ(sheetList(area, "Combo1")->width(), list.width() + extra / 2);
        // The range field starts 200 px further right and ends 400 px further right, so it moves
        // by 200 and widens by 200.
        EXPECT_EQ(field(area, "txtRange1")->geometry(), range.adjusted(extra / 2, 0, extra, 0));
        EXPECT_EQ(button(area, "PushButton7")->x(), pick.x() + extra);
        // The pick button shifts by the full extra width, the Start button widens by it, and the
        // start field keeps its place and size.
        EXPECT_EQ(button(area, "chkFinish")->geometry(), start.adjusted(0, 0, extra, 0));
        EXPECT_EQ(field(area, "txtStartColumn")->geometry(), bound);
        // Every mode is checked at both widths, because each mode shows different captions and
        // fields.
        for (QRadioButton* mode : {option(area, "Option1"), option(area, "Option2"), option(area, "Option3")}) {
            mode->click();
            expectBeside(label(area, "Label1_0"), sheetList(area, "Combo1"), nullptr);
            expectBeside(label(area, "Label1_1"), sheetList(area, "Combo2"), nullptr);
            expectBeside(label(area, "lblSelectRange"), field(area, "txtRange1"), sheetList(area, "Combo1"));
            // The plain range mode shows the second side's range field and no keyed fields, so
            // only that caption is checked.
            if (mode == option(area, "Option1")) {
                expectBeside(label(area, "lblCompareRange"), field(area, "txtRange2"), sheetList(area, "Combo2"));
                continue;
            }
            expectBeside(label(area, "lblStartColumn"), field(area, "txtStartColumn"), nullptr);
            expectBeside(label(area, "lblEndColumn"), field(area, "txtEndColumn"), nullptr);
            expectBeside(label(area, "lblIdentifyingColumns"), field(area, "txtIdentifyingColumns"),
                         button(area, "PushButton2"));
            expectBeside(label(area, "lblIgnoreColumns"), field(area, "txtIgnoreColumns"), button(area, "PushButton8"));
        }
    }
    // The two "Worksheet:" captions in line with each other.
    EXPECT_EQ(label(area, "Label1_0")->geometry(), label(area, "Label1_1")->geometry());
    EXPECT_TRUE(notices.notices.empty()) << text(notices.texts().join(u'\n'));
}

} // namespace
} // namespace duolex

namespace duolex {
namespace {

TEST(AreaWindowLoad, AWorkbookThatCannotBeOpenedIsReportedAndTheWindowGoesOn)
{
    AppContext context;
    // The show-again setting is saved as "1" before the main window loads.
    SaveSetting(setting::kShowAgain, QStringLiteral("1"));
    QTemporaryDir folder;
    // The file begins like a zip archive but holds nothing a workbook reader can use, so opening
    // it fails.
    const QString damaged = test::writeFile(folder.path(), QStringLiteral("damaged.xlsx"), "PK\x03\x04 not really");
    SaveSetting(setting::kExcelFile, test::fixture(QStringLiteral("narrow-a.xlsx")));
    SaveSetting(setting::kCompareWith, damaged);
    test::RecordingNotifier notices(context.reporting);
    ResultsWindowHost host(context);
    MainWindow main(context);
    AreaWindow area(context);
    context.homePageDraw = test::noHomePage;
    main.Form_Load(0);
    button(main, "chkNext")->click();
    EXPECT_TRUE(area.isVisible());
    // Said once, naming the file and what is wrong with it; the lists that
    // need it are left empty without a word more.
    ASSERT_EQ(notices.notices.size(), 1u) << text(notices.texts().join(u'\n'));
    // One notice names the damaged file and gives the reason; file 1 is still listed, and the
    // second list has only its blank entry.
    EXPECT_TRUE(notices.texts()[0].startsWith(QStringLiteral("Cannot open \"%1\": ").arg(damaged)))
        << text(notices.texts()[0]);
    EXPECT_EQ(text(notices.notices[0].title), "Duolex");
    EXPECT_EQ(sheetList(area, "Combo1")->count(), 4); // file #1 is listed all the same
    EXPECT_EQ(sheetList(area, "Combo2")->count(), 1);

    // Starting a run: the same single message, and no results window.
    button(area, "chkFinish")->click();
    ASSERT_EQ(notices.notices.size(), 2u) << text(notices.texts().join(u'\n'));
    EXPECT_TRUE(notices.texts()[1].contains(QStringLiteral("damaged.xlsx"))) << text(notices.texts()[1]);
    EXPECT_TRUE(area.isVisible());
    EXPECT_FALSE(host.made() && host.window()->isVisible());
    context.session = SpreadsheetSession{}; // instance 2 never started
}

TEST(AreaWindowLoad, EverySheetIsListedHoweverMany)
{
    AppContext context;
    // 32,768 sheets, one more than a 16-bit count holds: a worksheet, then charts.
    using namespace test;
    BiffBuilder biff;
    biff.biff8Globals();
    biff.boundSheet(QByteArray(1, '\x01') + QByteArray(1, '\0') + QByteArray("W"));
    for (int chart = 1; chart < 32768; ++chart) {
        const QByteArray name = "C" + QByteArray::number(chart);
        biff.record(0x0085, u32(0) + u16(0x0200) + QByteArray(1, char(name.size())) + QByteArray(1, '\0') + name);
    }
    biff.record(0x000A, {});
    // The worksheet holds a single cell, so its used range is $A$1.
    biff.sheetStartsHere(0).record(0x0809, bof(0x0600, 0x0010)).record(0x0203, cellHead(0, 0) + f64(1)).record(0x000A, {});
    QTemporaryDir folder;
    const QString path = writeCompoundFile(folder.path(), QStringLiteral("many.xls"), "Workbook", biff.stream());

    // The same file is on both sides, so both lists hold every sheet.
    rememberWorkbooks(path, path);
    RecordingNotifier notices(context.reporting);
    ResultsWindowHost host(context);
    MainWindow main(context);
    AreaWindow area(context);
    context.homePageDraw = test::noHomePage;
    main.Form_Load(0);
    button(main, "chkNext")->click();
    EXPECT_TRUE(notices.notices.empty()) << text(notices.texts().join(u'\n'));
    // 32,769 entries are the blank entry plus 32,768 sheets, so index 32768 is the last sheet,
    // C32767.
    ASSERT_EQ(sheetList(area, "Combo1")->count(), 32769); // the blank entry and every sheet
    EXPECT_EQ(text(sheetList(area, "Combo1")->itemText(32768)), "C32767");
    sheetList(area, "Combo1")->setCurrentIndex(1);
    EXPECT_EQ(text(field(area, "txtRange1")->text()), "$A$1");
    closeExcelFiles(context.session);
}

} // namespace
} // namespace duolex
