// The main window and the start-up window driven through their controls, headless.
#include "app/app_windows.h"
#include "app/desktop_services.h"
#include "app/main_window.h"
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
    // Alignment is off until asked for, and then stays on from one start to the next.
    EXPECT_FALSE(window.chkAlign->isChecked());
    window.chkAlign->click();
    EXPECT_EQ(GetSetting(setting::kAlign, {}), QStringLiteral("1"));
    MainWindow next;
    next.Form_Load(0);
    EXPECT_TRUE(next.chkAlign->isChecked());
    saveAlignSetting(false);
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
