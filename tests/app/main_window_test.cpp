// The main window and the start-up window driven through their controls, headless.
#include "app/app_windows.h"
#include "app/desktop_services.h"
#include "app/main_window.h"
#include "app/message_box_notifier.h"
#include "app/results_window.h"
#include "app/results_window_host.h"
#include "app/settings_store.h"
#include "app/splash_window.h"
#include "app/window_test_support.h"
#include "common/program_folder.h"
#include "common/run_feedback.h"
#include "spreadsheet/spreadsheet_session.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>
#include <new>

namespace duolex {
namespace {

void forgetSettings() { QSettings(QSettings::UserScope, QStringLiteral("Corvane")).clear(); }

// Answers the file chooser with a fixed path, and records web pages opened.
class FakeDesktop final : public DesktopServices {
public:
    FakeDesktop() { setDesktopServices(this); }
    ~FakeDesktop() override { setDesktopServices(nullptr); }
    void openUrl(const QUrl& url) override { opened << url.toString(); }
    QString chooseFileToOpen(QWidget*, const QString& title, const QString& filter) override
    {
        titles << title + u'|' + filter;
        return chosen;
    }
    QString chooseFolder(QWidget*, const QString&) override { return {}; }
    QString chosen;
    QStringList opened;
    QStringList titles;
};

TEST(MainWindow, FirstStartOffersTheDefaultPathsAndStoresThem)
{
    forgetSettings();
    SaveSetting(setting::kShowAgain, QStringLiteral("1"));
    test::RecordingNotifier notices;
    MainWindow window;
    window.Form_Load(0);
    const QString folder = programFolder();
    EXPECT_EQ(window.Text1->text(), QDir::toNativeSeparators(folder + QStringLiteral("/Book1.xls")));
    EXPECT_EQ(window.Text2->text(), QDir::toNativeSeparators(folder + QStringLiteral("/Book2.xls")));
    EXPECT_EQ(GetSetting(setting::kExcelFile, {}), window.Text1->text());
    EXPECT_EQ(GetSetting(setting::kCompareWith, {}), window.Text2->text());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Duolex"));
    EXPECT_TRUE(notices.notices.empty());
}

TEST(MainWindow, PathsAreStoredAndCheckedBeforeAComparison)
{
    test::RecordingNotifier notices;
    SaveSetting(setting::kShowAgain, QStringLiteral("1"));
    SaveSetting(setting::kExcelFile, QString()); // an empty text is a stored value
    SaveSetting(setting::kCompareWith, QStringLiteral("/nowhere/Book2.xls"));
    MainWindow window;
    window.Form_Load(0);
    EXPECT_EQ(window.Text1->text(), QString());
    EXPECT_EQ(window.Text2->text(), QStringLiteral("/nowhere/Book2.xls"));

    window.PushButton5->click();
    EXPECT_EQ(notices.texts(), QStringList{QStringLiteral("File does not exist.")});
    EXPECT_EQ(notices.notices[0].title, QStringLiteral("Duolex"));
    window.chkNext->click();
    EXPECT_EQ(notices.texts().back(), QStringLiteral("Please select valid File #1."));
    window.Text1->setText(test::fixture(QStringLiteral("compare-a.xlsx")));
    window.chkNext->click();
    EXPECT_EQ(notices.texts().back(), QStringLiteral("Please select valid File #2."));
    window.PushButton5->click();
    EXPECT_EQ(notices.texts().back(), QStringLiteral("File does not exist."));
    // Typing stores at once.
    EXPECT_EQ(GetSetting(setting::kExcelFile, {}), window.Text1->text());
    EXPECT_TRUE(window.isVisible());

    window.PushButton3->click();
    EXPECT_EQ(window.Text1->text(), QDir::toNativeSeparators(programFile(QStringLiteral("Samples/sample1.xls"))));
    EXPECT_EQ(window.Text2->text(), QDir::toNativeSeparators(programFile(QStringLiteral("Samples/sample2.xls"))));
    EXPECT_EQ(GetSetting(setting::kCompareWith, {}), window.Text2->text());
    window.PushButton2->click();
    EXPECT_EQ(window.Text1->text(), QString());
    EXPECT_EQ(GetSetting(setting::kExcelFile, QStringLiteral("absent")), QString());
    EXPECT_EQ(GetSetting(setting::kCompareWith, QStringLiteral("absent")), QString());
}

TEST(MainWindow, BrowsingFillsTheBoxOnlyWhenAFileIsChosen)
{
    SaveSetting(setting::kShowAgain, QStringLiteral("1"));
    FakeDesktop desktop;
    MainWindow window;
    window.Form_Load(0);
    window.Text2->setText(QStringLiteral("kept"));
    desktop.chosen = QStringLiteral("/data/chosen.xlsx");
    window.PushButton4->click();
    EXPECT_EQ(window.Text1->text(), desktop.chosen);
    desktop.chosen.clear(); // cancelled
    window.PushButton6->click();
    EXPECT_EQ(window.Text2->text(), QStringLiteral("kept"));
    EXPECT_EQ(desktop.titles.front(), QStringLiteral("Select Excel File|All Excel Files (*.xl*)"));

    window.PushButton1->click();
    EXPECT_EQ(desktop.opened, QStringList{QStringLiteral("https://www.corvane.dev/duolex/")});
}

TEST(MainWindow, WidensWithItsPathBoxesAndKeepsItsHeight)
{
    SaveSetting(setting::kShowAgain, QStringLiteral("1"));
    MainWindow window;
    window.Form_Load(0);
    const QSize given = window.size();
    const QRect box = window.Text2->geometry(), browse = window.PushButton6->geometry(),
                start = window.PushButton5->geometry(), samples = window.PushButton3->geometry(),
                clear = window.PushButton2->geometry(), frame = window.Frame2->geometry();
    window.resize(given.width() + 201, given.height() + 150);
    ASSERT_TRUE(test::waitUntil([&] { return window.width() == given.width() + 201; }));
    EXPECT_EQ(window.height(), given.height());
    EXPECT_EQ(window.Text2->geometry(), box.adjusted(0, 0, 201, 0));
    EXPECT_EQ(window.PushButton6->geometry(), browse.translated(201, 0));
    EXPECT_EQ(window.Frame2->geometry(), frame.adjusted(0, 0, 201, 0));
    EXPECT_EQ(window.PushButton5->geometry(), start.adjusted(0, 0, 201, 0));
    // The two buttons at the top share the new width, side by side as before.
    EXPECT_EQ(window.PushButton3->geometry(), samples.adjusted(0, 0, 101, 0));
    EXPECT_EQ(window.PushButton2->geometry(), clear.adjusted(101, 0, 201, 0));
    // Never narrower than its layout.
    window.resize(given.width() - 100, given.height());
    ASSERT_TRUE(test::waitUntil([&] { return window.width() == given.width(); }));
    EXPECT_EQ(window.Text2->geometry(), box);
}

TEST(MainWindow, ClosingEndsTheProgram)
{
    SaveSetting(setting::kShowAgain, QStringLiteral("1"));
    test::EndProgramCounter ends;
    MainWindow window;
    window.Form_Load(0);
    window.close();
    EXPECT_EQ(ends.ends, 1);
}

// The window's own feedback, with an allocation that fails the second time
// the comparison lets events run.
struct FailingAllocation final : RunFeedback {
    FailingAllocation() : window_(runFeedback()) { setRunFeedback(this); }
    ~FailingAllocation() override { setRunFeedback(&window_); }
    void showBusyPointer() override { window_.showBusyPointer(); }
    void restorePointer() override { window_.restorePointer(); }
    void letEventsRun() override
    {
        if (++calls_ == 2)
            throw std::bad_alloc();
        window_.letEventsRun();
    }

private:
    RunFeedback& window_;
    int calls_ = 0;
};

TEST(MainWindow, RunningOutOfMemoryShowsOneMessageAndNoResults)
{
    test::rememberWorkbooks(test::fixture(QStringLiteral("compare-a.xlsx")), test::fixture(QStringLiteral("compare-b.xlsx")));
    test::RecordingNotifier notices;
    ResultsWindowHost results;
    MainWindow window;
    window.Form_Load(0);
    appWindows().ReturnWindow.clear();
    {
        FailingAllocation failing;
        window.PushButton5->click();
    }
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_TRUE(notices.texts()[0].startsWith(
        QStringLiteral("Out of memory\r\nin Duolex11/7/2013.Form1.PushButton5_Click at line 106\r\r")))
        << notices.texts()[0].toStdString();
    EXPECT_FALSE(results.made() && results.window()->isVisible());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(appWindows().ReturnWindow, QString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // not left busy
    if (spreadsheetSession().App1)
        closeExcelFiles();

    // The next comparison runs as ever.
    window.PushButton5->click();
    EXPECT_TRUE(results.made() && results.window()->isVisible());
    EXPECT_EQ(appWindows().ReturnWindow, QStringLiteral("Form1"));
}

// "Start Comparing" with encrypted workbooks: each password is asked through
// the notifier when its workbook is opened, again after a wrong one; a
// cancel fails that open, naming the file.
TEST(MainWindow, EncryptedWorkbooksAskForTheirPasswordsWhenOpened)
{
    const QString agile = test::fixture(QStringLiteral("encrypted-agile.xlsx"));
    const QString blowfish = test::fixture(QStringLiteral("encrypted-blowfish.ods"));
    test::rememberWorkbooks(agile, blowfish);
    test::RecordingNotifier notices;
    ResultsWindowHost results;
    MainWindow window;
    window.Form_Load(0);
    notices.passwords = {QStringLiteral("secret"), QStringLiteral("guess"), QStringLiteral("secret")};
    window.PushButton5->click();
    EXPECT_TRUE(notices.notices.empty()) << notices.texts().join(u'\n').toStdString();
    EXPECT_TRUE(results.made() && results.window()->isVisible());
    ASSERT_EQ(notices.prompts.size(), 3u);
    EXPECT_EQ(notices.prompts[0].fileNumber, 1);
    EXPECT_EQ(notices.prompts[1].fileNumber, 2);
    EXPECT_EQ(notices.prompts[1].path, blowfish);
    EXPECT_TRUE(notices.prompts[2].wrongBefore);

    window.show();
    notices.prompts.clear();
    notices.passwords = {std::nullopt, QStringLiteral("secret")};
    window.PushButton5->click();
    ASSERT_EQ(notices.prompts.size(), 2u); // once each: the cancel is not asked again
    ASSERT_FALSE(notices.notices.empty());
    EXPECT_TRUE(notices.texts()[0].startsWith(
        QStringLiteral("Cannot open \"%1\": the workbook is password-protected and needs its password.\r\n"
                       "in Duolex11/7/2013.Excel1.initializeExcelFiles at line 132")
            .arg(agile)))
        << notices.texts()[0].toStdString();
    if (spreadsheetSession().App1 || spreadsheetSession().App2)
        spreadsheetSession() = SpreadsheetSession{};
}

// The windows' password dialog names the file and says when the last
// password was wrong; Cancel gives nothing.
TEST(MainWindow, ThePasswordDialogNamesTheFile)
{
    MessageBoxNotifier dialogs;
    const PasswordPrompt first{QStringLiteral("/data/books/budget.xlsx"), 2, false};
    QString label;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        label = dialog->labelText();
        EXPECT_EQ(dialog->textEchoMode(), QLineEdit::Password);
        dialog->setTextValue(QStringLiteral("typed"));
        dialog->accept();
    });
    EXPECT_EQ(dialogs.askPassword(first), std::optional<QString>(QStringLiteral("typed")));
    EXPECT_EQ(label, passwordPromptText(first));
    EXPECT_TRUE(label.contains(QStringLiteral("Excel File #2")) && label.contains(first.path));

    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        label = dialog->labelText();
        dialog->reject();
    });
    EXPECT_EQ(dialogs.askPassword({first.path, 2, true}), std::nullopt);
    EXPECT_TRUE(label.startsWith(QStringLiteral("The password is wrong.")));
}

// Whether the start-up window is up while Form_Load waits.
bool splashShownDuringStartUp(MainWindow& window, double seconds)
{
    bool shown = false;
    QTimer::singleShot(0, [&] { shown = shownSplashWindow() && shownSplashWindow()->isVisible(); });
    window.Form_Load(seconds);
    return shown;
}

TEST(SplashWindow, ShownUnlessHiddenAndItsCheckBoxHidesItNextTime)
{
    ASSERT_FALSE(splashPicturePath().isEmpty()) << "the build puts Splash/ beside the program";
    EXPECT_TRUE(splashPicturePath().startsWith(programFile(QStringLiteral("Splash"))));

    forgetSettings(); // no setting: shown
    {
        MainWindow window;
        EXPECT_TRUE(splashShownDuringStartUp(window, 0.2));
        ASSERT_NE(shownSplashWindow(), nullptr);
        EXPECT_FALSE(shownSplashWindow()->isVisible()); // gone when the main window shows
        EXPECT_EQ(shownSplashWindow()->Check1->text(), QStringLiteral("Hide this at next startup"));
        shownSplashWindow()->Check1->click();
        EXPECT_EQ(GetSetting(setting::kShowAgain, {}), QStringLiteral("1"));
    }
    {
        MainWindow window; // "1": not shown
        EXPECT_FALSE(splashShownDuringStartUp(window, 0.2));
    }
    SaveSetting(setting::kShowAgain, QStringLiteral("yes")); // not a number: shown
    {
        MainWindow window;
        EXPECT_TRUE(splashShownDuringStartUp(window, 0.2));
    }
}

} // namespace
} // namespace duolex
