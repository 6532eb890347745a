// The main window and the start-up window driven through their controls, headless.
#include "app/app_context.h"
#include "app/desktop_services.h"
#include "app/main_window.h"
#include "app/message_box_notifier.h"
#include "app/results_window.h"
#include "app/results_window_host.h"
#include "app/settings_store.h"
#include "app/shell_utils.h"
#include "app/start_arguments.h"
#include "app/splash_window.h"
#include "app/window_test_support.h"
#include "common/program_folder.h"
#include "spreadsheet/spreadsheet_session.h"
#include "workbook/libreoffice_converter.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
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

using test::button;
using test::child;
using test::field;
using test::label;
using test::option;
using test::sheetList;

// Clears every user-scope setting under this organisation name, in the folder the test main set,
// so a test can start as a first run does.
void forgetSettings() { QSettings(QSettings::UserScope, QStringLiteral("Corvane")).clear(); }

// Answers the file chooser with a fixed path, and records web pages opened.
class FakeDesktop final : public DesktopServices {
public:
    // Installs itself in the context and puts the real services back when destroyed; each test
    // declares it after the context, so it goes first.
    explicit FakeDesktop(AppContext& context) : context_(context) { context_.desktop = this; }
    ~FakeDesktop() override { context_.desktop = &DesktopServices::real(); }
    bool openUrl(const QUrl& url) override
    {
        opened << url.toString();
        // Returning false lets a test act out a desktop with no browser.
        return browser;
    }
    QString chooseFileToOpen(QWidget*, const QString& title, const QString& filter, const QString& folder) override
    {
        // The title and filter are joined with '|' so that one entry records both; the tests split
        // them again with section.
        titles << title + u'|' + filter;
        folders << folder;
        // An empty chosen path stands for a cancelled dialog.
        return chosen;
    }
    QString chooseFolder(QWidget*, const QString&) override { return {}; }
    QString chosen;
    bool browser = true;
    QStringList opened;
    QStringList titles;
    QStringList folders;

private:
    AppContext& context_;
};

TEST(MainWindow, FirstStartNamesNoWorkbookAndStoresTheEmptyPaths)
{
    AppContext context;
    forgetSettings();
    // A stored "1" keeps the start-up window from showing, as the splash test below shows.
    SaveSetting(setting::kShowAgain, QStringLiteral("1"));
    test::RecordingNotifier notices(context.reporting);
    MainWindow window(context);
    // Every test here replaces homePageDraw before calling Form_Load.
    context.homePageDraw = test::noHomePage;
    // The argument is how long, in seconds, Form_Load waits with a start-up window up; 0 means no
    // wait.
    window.Form_Load(0);
    // No path to a file that does not exist: both boxes empty, and stored so.
    EXPECT_EQ(field(window, "Text1")->text(), QString());
    EXPECT_EQ(field(window, "Text2")->text(), QString());
    // A default of "absent" tells a stored empty string apart from a missing key.
    EXPECT_EQ(GetSetting(setting::kExcelFile, QStringLiteral("absent")), QString());
    EXPECT_EQ(GetSetting(setting::kCompareWith, QStringLiteral("absent")), QString());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Duolex"));
    EXPECT_TRUE(notices.notices.empty());
    // Comparing at once says what is missing, and nothing else happens.
    button(window, "PushButton5")->click();
    EXPECT_EQ(notices.texts(), QStringList{QStringLiteral("Excel File #1: no workbook chosen.\n"
                                                          "Excel File #2: no workbook chosen.")});
    EXPECT_EQ(notices.notices[0].title, QStringLiteral("Duolex"));
    EXPECT_TRUE(window.isVisible());
    notices.notices.clear();
    // Alignment is off until asked for, and then stays on from one start to the next.
    EXPECT_FALSE(child<QCheckBox>(&window, "chkAlign")->isChecked());
    child<QCheckBox>(&window, "chkAlign")->click();
    EXPECT_EQ(GetSetting(setting::kAlign, {}), QStringLiteral("1"));
    MainWindow next(context);
    next.Form_Load(0);
    EXPECT_TRUE(child<QCheckBox>(&next, "chkAlign")->isChecked());
    // Stores alignment off again, so later tests start with it unchecked.
    saveAlignSetting(false);
}

TEST(MainWindow, PathsAreStoredAndCheckedBeforeAComparison)
{
    AppContext context;
    test::RecordingNotifier notices(context.reporting);
    SaveSetting(setting::kShowAgain, QStringLiteral("1"));
    // An empty stored value loads as an empty box.
    SaveSetting(setting::kExcelFile, QString()); // an empty text is a stored value
    SaveSetting(setting::kCompareWith, QStringLiteral("/nowhere/Book2.xls"));
    MainWindow window(context);
    context.homePageDraw = test::noHomePage;
    window.Form_Load(0);
    EXPECT_EQ(field(window, "Text1")->text(), QString());
    EXPECT_EQ(field(window, "Text2")->text(), QStringLiteral("/nowhere/Book2.xls"));

    // Each box that names no workbook on disk is named, the path as it stands.
    button(window, "PushButton5")->click();
    EXPECT_EQ(notices.texts(), QStringList{QStringLiteral("Excel File #1: no workbook chosen.\n"
                                                          "File does not exist: /nowhere/Book2.xls")});
    EXPECT_EQ(notices.notices[0].title, QStringLiteral("Duolex"));
    EXPECT_EQ(notices.notices[0].icon, NoticeIcon::None);
    // chkNext names only the first box that fails, and it stops there.
    button(window, "chkNext")->click();
    EXPECT_EQ(notices.texts().back(), QStringLiteral("Please select valid File #1."));
    field(window, "Text1")->setText(test::fixture(QStringLiteral("compare-a.xlsx")));
    button(window, "chkNext")->click();
    EXPECT_EQ(notices.texts().back(), QStringLiteral("Please select valid File #2."));
    button(window, "PushButton5")->click();
    EXPECT_EQ(notices.texts().back(), QStringLiteral("File does not exist: /nowhere/Book2.xls"));
    // A box holding only spaces counts as holding no workbook.
    field(window, "Text2")->setText(QStringLiteral("   "));
    button(window, "PushButton5")->click();
    EXPECT_EQ(notices.texts().back(), QStringLiteral("Excel File #2: no workbook chosen."));
    // Typing stores at once.
    EXPECT_EQ(GetSetting(setting::kExcelFile, {}), field(window, "Text1")->text());
    EXPECT_TRUE(window.isVisible());

    // PushButton3 fills both boxes with the sample workbooks beside the program, in native
    // separators, and stores them.
    button(window, "PushButton3")->click();
    const auto sample = [](const char* name) {
        return QDir::toNativeSeparators(programFile(QStringLiteral("Samples/") + QLatin1String(name)));
    };
    EXPECT_EQ(field(window, "Text1")->text(), sample("sample1.xls"));
    EXPECT_EQ(field(window, "Text2")->text(), sample("sample2.xls"));
    EXPECT_EQ(GetSetting(setting::kCompareWith, {}), field(window, "Text2")->text());
    // PushButton2 clears the boxes; both settings then hold empty strings rather than being
    // removed.
    button(window, "PushButton2")->click();
    EXPECT_EQ(field(window, "Text1")->text(), QString());
    EXPECT_EQ(GetSetting(setting::kExcelFile, QStringLiteral("absent")), QString());
    EXPECT_EQ(GetSetting(setting::kCompareWith, QStringLiteral("absent")), QString());
}

TEST(MainWindow, BrowsingFillsTheBoxOnlyWhenAFileIsChosen)
{
    AppContext context;
    SaveSetting(setting::kShowAgain, QStringLiteral("1"));
    FakeDesktop desktop(context);
    MainWindow window(context);
    context.homePageDraw = test::noHomePage;
    window.Form_Load(0);
    field(window, "Text2")->setText(QStringLiteral("kept"));
    desktop.chosen = QStringLiteral("/data/chosen.xlsx");
    // PushButton4 browses for the first box and PushButton6 for the second; a cancelled choice
    // leaves the box as it was.
    button(window, "PushButton4")->click();
    EXPECT_EQ(field(window, "Text1")->text(), desktop.chosen);
    desktop.chosen.clear(); // cancelled
    button(window, "PushButton6")->click();
    EXPECT_EQ(field(window, "Text2")->text(), QStringLiteral("kept"));
    EXPECT_TRUE(desktop.titles.front().startsWith(QStringLiteral("Select Excel File|Workbooks (")));

    test::RecordingNotifier notices(context.reporting);
    // PushButton1 opens the project's web page and says nothing when a browser starts.
    button(window, "PushButton1")->click();
    EXPECT_EQ(desktop.opened, QStringList{QStringLiteral("https://www.corvane.dev/duolex/")});
    EXPECT_TRUE(notices.notices.empty());
    // Without a browser the click says so instead of doing nothing.
    desktop.browser = false;
    button(window, "PushButton1")->click();
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_TRUE(notices.texts()[0].startsWith(
        QStringLiteral("No web browser could be started to show https://www.corvane.dev/duolex/ .")));
    EXPECT_EQ(notices.notices[0].title, QStringLiteral("Duolex"));
}

TEST(MainWindow, BrowsingOpensBesideTheNamedFileAndOffersEveryFormatRead)
{
    AppContext context;
    SaveSetting(setting::kShowAgain, QStringLiteral("1"));
    FakeDesktop desktop(context);
    MainWindow window(context);
    context.homePageDraw = test::noHomePage;
    window.Form_Load(0);
    QTemporaryDir dir;
    const QString named = QDir(dir.path()).filePath(QStringLiteral("book.xlsx"));
    QFile(named).open(QIODevice::WriteOnly);
    field(window, "Text1")->setText(named);
    field(window, "Text2")->setText(QDir(dir.path()).filePath(QStringLiteral("gone.xls"))); // its folder stays
    button(window, "PushButton4")->click();
    button(window, "PushButton6")->click();
    field(window, "Text1")->setText(dir.path()); // a folder: that folder
    button(window, "PushButton4")->click();
    field(window, "Text1")->setText(QStringLiteral("/nowhere/at/all.xlsx"));
    button(window, "PushButton4")->click();
    field(window, "Text1")->clear();
    button(window, "PushButton4")->click();
    // The five folders, in order: an existing file gives its folder; a missing file whose folder
    // exists gives that folder; a folder gives itself; a path with no existing folder gives
    // nothing; an empty box gives nothing.
    EXPECT_EQ(desktop.folders, (QStringList{dir.path(), dir.path(), dir.path(), QString(), QString()}));

    const auto entries = [](const QString& titleAndFilter) {
        return titleAndFilter.section(u'|', 1).split(QStringLiteral(";;"));
    };
    // An empty program path stands for no converter installed, and the filter then offers only the
    // formats read directly.
    context.libreOffice.program = QString(QLatin1String("")); // not installed
    button(window, "PushButton4")->click();
    EXPECT_EQ(entries(desktop.titles.back()),
              (QStringList{QStringLiteral("Workbooks (*.xlsx *.xlsm *.xltx *.xltm *.xls *.ods *.fods *.csv)"),
                           QStringLiteral("All files (*)")}));
    context.libreOffice.program = QStringLiteral("/usr/bin/soffice");
    button(window, "PushButton4")->click();
    const QStringList withConversion = entries(desktop.titles.back());
    ASSERT_EQ(withConversion.size(), 2);
    // With a converter, further extensions follow the directly read ones within the same single
    // entry.
    EXPECT_TRUE(withConversion[0].startsWith(QStringLiteral("Workbooks (*.xlsx *.xlsm *.xltx *.xltm *.xls *.ods *.fods *.csv *.xlsb ")));
    EXPECT_TRUE(withConversion[0].contains(QStringLiteral(" *.numbers ")));
    EXPECT_EQ(withConversion[1], QStringLiteral("All files (*)"));
}

TEST(StartArguments, FilesBecomeAbsolutePathsAndMistakesAreNamed)
{
    const QString here = QDir::currentPath();
    const auto parse = [](QStringList arguments) {
        arguments.prepend(QStringLiteral("duolex"));
        return parseStartArguments(arguments);
    };
    EXPECT_TRUE(parse({}).files.isEmpty());
    EXPECT_TRUE(parse({}).problem.isEmpty());
    const StartArguments two = parse({QStringLiteral("a.xlsx"), QStringLiteral("/data/b.ods")});
    // Relative paths are made absolute against the current folder; absolute ones stay as given.
    EXPECT_EQ(two.files, (QStringList{here + QStringLiteral("/a.xlsx"), QStringLiteral("/data/b.ods")}));
    EXPECT_FALSE(two.compare);
    const StartArguments compare =
        parse({QStringLiteral("--compare"), QStringLiteral("file:///data/with%20space.xls"), QStringLiteral("--"),
               QStringLiteral("-dash.csv")});
    EXPECT_TRUE(compare.compare);
    EXPECT_EQ(compare.files, (QStringList{QStringLiteral("/data/with space.xls"), here + QStringLiteral("/-dash.csv")}));
    EXPECT_TRUE(compare.problem.isEmpty());
    EXPECT_TRUE(parse({QStringLiteral("--help")}).help);

    // With --compare, anything other than two files is a problem.
    EXPECT_EQ(parse({QStringLiteral("--compare"), QStringLiteral("a.xlsx")}).problem,
              QStringLiteral("--compare needs two workbooks, FILE1 and FILE2 (see duolex --help)."));
    const StartArguments three = parse({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(three.problem, QStringLiteral("Duolex compares two workbooks at a time; 3 were given."));
    // Too many files leaves no files at all, so nothing half-filled is used.
    EXPECT_TRUE(three.files.isEmpty());
    EXPECT_EQ(parse({QStringLiteral("--bogus"), QStringLiteral("a")}).problem,
              QStringLiteral("Unknown option \"--bogus\" (see duolex --help)."));
}

TEST(MainWindow, StartedWithTwoFilesNamesThemAndStoresThemOnlyWhenCompared)
{
    AppContext context;
    const QString saved1 = test::fixture(QStringLiteral("compare-a.xlsx"));
    const QString saved2 = test::fixture(QStringLiteral("compare-a.ods"));
    // Stores saved paths first, so the test can check that the command-line files do not replace
    // them before a comparison.
    test::rememberWorkbooks(saved1, saved2);
    test::RecordingNotifier notices(context.reporting);
    ResultsWindowHost results(context);
    FakeDesktop desktop(context);
    StartArguments start;
    start.files = {test::fixture(QStringLiteral("compare-b.xlsx")), test::fixture(QStringLiteral("compare-a.xlsx"))};
    {
        MainWindow window(context);
        context.homePageDraw = test::noHomePage;
        window.Form_Load(0, start);
        EXPECT_EQ(field(window, "Text1")->text(), start.files[0]);
        EXPECT_EQ(field(window, "Text2")->text(), start.files[1]);
        // Only filling the boxes happens at start; no results window is shown.
        EXPECT_FALSE(results.made() && results.window()->isVisible());
        // Edits before comparing are not stored either.
        field(window, "Text2")->setText(test::fixture(QStringLiteral("compare-b.xlsx")));
        EXPECT_EQ(GetSetting(setting::kExcelFile, {}), saved1);
        EXPECT_EQ(GetSetting(setting::kCompareWith, {}), saved2);
        // The comparison stores the boxes as they stand at that moment, including the edit made
        // just before.
        button(window, "PushButton5")->click();
        ASSERT_TRUE(results.made() && results.window()->isVisible());
        EXPECT_EQ(GetSetting(setting::kExcelFile, {}), start.files[0]);
        EXPECT_EQ(GetSetting(setting::kCompareWith, {}), test::fixture(QStringLiteral("compare-b.xlsx")));
        // From then on every change is stored as ever.
        field(window, "Text1")->setText(saved1);
        EXPECT_EQ(GetSetting(setting::kExcelFile, {}), saved1);
        results.window()->hide();
    }
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_TRUE(notices.notices.empty());
}

TEST(MainWindow, StartedToCompareShowsTheResultsAtOnceAndKeepsTheSavedPaths)
{
    AppContext context;
    const QString saved1 = test::fixture(QStringLiteral("compare-a.xlsx"));
    test::rememberWorkbooks(saved1, saved1);
    // The stored "0" would show the start-up window, so its absence below comes from the compare
    // flag.
    SaveSetting(setting::kShowAgain, QStringLiteral("0")); // the start-up window would show
    test::RecordingNotifier notices(context.reporting);
    ResultsWindowHost results(context);
    StartArguments start;
    start.compare = true;
    start.files = {test::fixture(QStringLiteral("compare-a.xlsx")), test::fixture(QStringLiteral("compare-b.xlsx"))};
    MainWindow window(context);
    bool splash = false;
    // The zero-delay timer fires once Form_Load runs the event loop, so it samples the start-up
    // window during the wait.
    QTimer::singleShot(0, [&] { splash = context.splash.get() && context.splash.get()->isVisible(); });
    context.homePageDraw = test::noHomePage;
    window.Form_Load(10, start); // a start-up window would hold it 10 s
    EXPECT_FALSE(splash);
    // The results come through the event loop, so they are waited for rather than checked at once.
    ASSERT_TRUE(test::waitUntil([&] { return results.made() && results.window()->isVisible(); }));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(context.ReturnWindow, QStringLiteral("Form1"));
    // Comparing from the start arguments leaves the saved paths untouched.
    EXPECT_EQ(GetSetting(setting::kExcelFile, {}), saved1);
    EXPECT_EQ(GetSetting(setting::kCompareWith, {}), saved1);
    // Only the comparison's own note (a sheet file 2 lacks).
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_TRUE(notices.texts()[0].startsWith(QStringLiteral("The sheet \"OnlyInA\"")));
    notices.notices.clear();
    results.window()->hide();

    // A file that is not there: the notice, and the window to put it right.
    start.files[1] = QStringLiteral("/nowhere/b.xlsx");
    MainWindow again(context);
    // The same arguments with a missing second file: the notice comes through the event loop, and
    // the main window stays up with the path kept in its box.
    again.Form_Load(0, start);
    ASSERT_TRUE(test::waitUntil([&] { return !notices.notices.empty(); }));
    EXPECT_EQ(notices.texts(), QStringList{QStringLiteral("File does not exist: /nowhere/b.xlsx")});
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(field(again, "Text2")->text(), QStringLiteral("/nowhere/b.xlsx"));
}

// A drag of these files (URLs, as file managers give them) onto `target`
// at `at`; true when the target takes it.
bool dropFiles(QWidget* target, QPoint at, const QStringList& files)
{
    // File URLs, as a file manager would put them in a drag.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A refused enter ends the drag, so the drop is sent only when the enter is accepted.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

TEST(MainWindow, DroppedWorkbooksFillThePathBoxes)
{
    AppContext context;
    test::rememberWorkbooks(QStringLiteral("/old/1.xls"), QStringLiteral("/old/2.xls"));
    MainWindow window(context);
    context.homePageDraw = test::noHomePage;
    window.Form_Load(0);
    const QString a = test::fixture(QStringLiteral("compare-a.xlsx")), b = test::fixture(QStringLiteral("compare-b.xlsx"));
    const QPoint inBox = field(window, "Text2")->rect().center();

    // One on a path box fills that box (and is stored, as typing would be).
    EXPECT_TRUE(dropFiles(field(window, "Text2"), inBox, {a}));
    EXPECT_EQ(field(window, "Text2")->text(), a);
    EXPECT_EQ(field(window, "Text1")->text(), QStringLiteral("/old/1.xls"));
    EXPECT_EQ(GetSetting(setting::kCompareWith, {}), a);
    // One on the frame around the first box fills the first.
    EXPECT_TRUE(dropFiles(&window, child<QGroupBox>(&window, "Frame1")->geometry().topLeft() + QPoint(4, 4), {b}));
    EXPECT_EQ(field(window, "Text1")->text(), b);

    // Two anywhere on the window fill both, in their order; on a box too.
    EXPECT_TRUE(dropFiles(&window, button(window, "PushButton5")->geometry().center(), {a, b}));
    EXPECT_EQ(field(window, "Text1")->text(), a);
    EXPECT_EQ(field(window, "Text2")->text(), b);
    // Two files dropped on the second box still fill both boxes, and in drag order, not only the
    // box under the cursor.
    EXPECT_TRUE(dropFiles(field(window, "Text2"), inBox, {b, a}));
    EXPECT_EQ(field(window, "Text1")->text(), b);
    EXPECT_EQ(field(window, "Text2")->text(), a);

    // Refused, changing nothing: one file outside the boxes, three files, a
    // folder, an address that is no local file.
    EXPECT_FALSE(dropFiles(&window, button(window, "PushButton5")->geometry().center(), {a}));
    EXPECT_FALSE(dropFiles(&window, button(window, "PushButton5")->geometry().center(), {a, b, a}));
    EXPECT_FALSE(dropFiles(field(window, "Text1"), inBox, {QDir::tempPath()}));
    // A remote URL is refused already at the enter event, before any drop.
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/book.xlsx"))});
    QDragEnterEvent enter(inBox, Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field(window, "Text1"), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(field(window, "Text1")->text(), b);
    EXPECT_EQ(field(window, "Text2")->text(), a);
}

TEST(ShellUtils, ResultsGoToTheDesktopElseTheDocumentsElseHome)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    // HOME and XDG_CONFIG_HOME point at an empty temporary folder, so the lookup finds no Desktop
    // or Documents until they are made.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    const QString fresh = DefaultOutputFolder();
    QDir(home.path()).mkdir(QStringLiteral("Documents"));
    const QString documents = DefaultOutputFolder();
    QDir(home.path()).mkdir(QStringLiteral("Desktop"));
    const QString desktop = DefaultOutputFolder();
    qputenv("HOME", oldHome);
    // A variable that was unset beforehand is unset again rather than put back as an empty value.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
    // Each result ends with a slash.
    EXPECT_EQ(fresh, home.path() + u'/');
    EXPECT_EQ(documents, home.path() + QStringLiteral("/Documents/"));
    EXPECT_EQ(desktop, home.path() + QStringLiteral("/Desktop/"));
}

TEST(MainWindow, WidensWithItsPathBoxesAndKeepsItsHeight)
{
    AppContext context;
    SaveSetting(setting::kShowAgain, QStringLiteral("1"));
    MainWindow window(context);
    context.homePageDraw = test::noHomePage;
    window.Form_Load(0);
    const QSize given = window.size();
    const QRect box = field(window, "Text2")->geometry(), browse = button(window, "PushButton6")->geometry(),
                start = button(window, "PushButton5")->geometry(), samples = button(window, "PushButton3")->geometry(),
                clear = button(window, "PushButton2")->geometry(),
                frame = child<QGroupBox>(&window, "Frame2")->geometry();
    // The window is made 201 wider and 150 taller; only the width takes.
    window.resize(given.width() + 201, given.height() + 150);
    ASSERT_TRUE(test::waitUntil([&] { return window.width() == given.width() + 201; }));
    EXPECT_EQ(window.height(), given.height());
    EXPECT_EQ(field(window, "Text2")->geometry(), box.adjusted(0, 0, 201, 0));
    EXPECT_EQ(button(window, "PushButton6")->geometry(), browse.translated(201, 0));
    EXPECT_EQ(child<QGroupBox>(&window, "Frame2")->geometry(), frame.adjusted(0, 0, 201, 0));
    EXPECT_EQ(button(window, "PushButton5")->geometry(), start.adjusted(0, 0, 201, 0));
    // The two buttons at the top share the new width, side by side as before.
    EXPECT_EQ(button(window, "PushButton3")->geometry(), samples.adjusted(0, 0, 101, 0));
    EXPECT_EQ(button(window, "PushButton2")->geometry(), clear.adjusted(101, 0, 201, 0));
    // Never narrower than its layout.
    window.resize(given.width() - 100, given.height());
    ASSERT_TRUE(test::waitUntil([&] { return window.width() == given.width(); }));
    EXPECT_EQ(field(window, "Text2")->geometry(), box);
}

TEST(MainWindow, ClosingEndsTheProgram)
{
    AppContext context;
    SaveSetting(setting::kShowAgain, QStringLiteral("1"));
    // Counts how many times the program is asked to end; closing must ask once.
    test::EndProgramCounter ends(context);
    MainWindow window(context);
    context.homePageDraw = test::noHomePage;
    window.Form_Load(0);
    window.close();
    EXPECT_EQ(ends.ends, 1);
}

TEST(MainWindow, RunningOutOfMemoryShowsOneMessageAndNoResults)
{
    AppContext context;
    test::rememberWorkbooks(test::fixture(QStringLiteral("compare-a.xlsx")), test::fixture(QStringLiteral("compare-b.xlsx")));
    test::RecordingNotifier notices(context.reporting);
    ResultsWindowHost results(context);
    MainWindow window(context);
    context.homePageDraw = test::noHomePage;
    window.Form_Load(0);
    context.ReturnWindow.clear();
    // The run's own notice (a sheet file 2 lacks) is shown as the comparison
    // ends: there the memory runs out.
    notices.outOfMemoryAt = 1;
    button(window, "PushButton5")->click();
    ASSERT_EQ(notices.notices.size(), 1u);
    // The message carries the routine's name and position in the form the window uses to report
    // errors.
    EXPECT_TRUE(notices.texts()[0].startsWith(
        QStringLiteral("Out of memory\r\nin Duolex11/7/2013.Form1.PushButton5_Click at line 106\r\r")))
        << notices.texts()[0].toStdString();
    EXPECT_FALSE(results.made() && results.window()->isVisible());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(context.ReturnWindow, QString());
    // No busy cursor is left, and the first workbook is released.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // not left busy
    EXPECT_FALSE(context.session.App1); // the workbooks let go

    // The next comparison runs as ever.
    button(window, "PushButton5")->click();
    EXPECT_TRUE(results.made() && results.window()->isVisible());
    EXPECT_EQ(context.ReturnWindow, QStringLiteral("Form1"));
}

// "Start Comparing" with encrypted workbooks: each password is asked through
// the notifier when its workbook is opened, again after a wrong one; a
// cancel ends the run without a word.
TEST(MainWindow, EncryptedWorkbooksAskForTheirPasswordsWhenOpened)
{
    AppContext context;
    const QString agile = test::fixture(QStringLiteral("encrypted-agile.xlsx"));
    const QString blowfish = test::fixture(QStringLiteral("encrypted-blowfish.ods"));
    test::rememberWorkbooks(agile, blowfish);
    test::RecordingNotifier notices(context.reporting);
    ResultsWindowHost results(context);
    MainWindow window(context);
    context.homePageDraw = test::noHomePage;
    window.Form_Load(0);
    // File 1 gets the right password, file 2 a wrong one and then the right one: three prompts,
    // the third marked as following a wrong password.
    notices.passwords = {QStringLiteral("secret"), QStringLiteral("guess"), QStringLiteral("secret")};
    button(window, "PushButton5")->click();
    EXPECT_TRUE(notices.notices.empty()) << notices.texts().join(u'\n').toStdString();
    EXPECT_TRUE(results.made() && results.window()->isVisible());
    ASSERT_EQ(notices.prompts.size(), 3u);
    EXPECT_EQ(notices.prompts[0].fileNumber, 1);
    EXPECT_EQ(notices.prompts[1].fileNumber, 2);
    EXPECT_EQ(notices.prompts[1].path, blowfish);
    EXPECT_TRUE(notices.prompts[2].wrongBefore);

    // Cancelled for file 1: file 2 is not asked for, nothing is said, and no
    // results are shown.
    results.window()->hide();
    window.show();
    notices.prompts.clear();
    // A null answer cancels at the first prompt, so the second password is never used.
    notices.passwords = {std::nullopt, QStringLiteral("secret")};
    button(window, "PushButton5")->click();
    ASSERT_EQ(notices.prompts.size(), 1u);
    EXPECT_TRUE(notices.notices.empty()) << notices.texts().join(u'\n').toStdString();
    EXPECT_FALSE(results.window()->isVisible());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(context.session.App1 || context.session.App2);

    // A wrong password, then a cancel: the same.
    notices.prompts.clear();
    // Two answers for three prompts: the third prompt gets none, and the run ends as on a cancel.
    notices.passwords = {QStringLiteral("secret"), QStringLiteral("guess")};
    button(window, "PushButton5")->click();
    ASSERT_EQ(notices.prompts.size(), 3u);
    EXPECT_TRUE(notices.prompts[2].wrongBefore);
    EXPECT_TRUE(notices.notices.empty()) << notices.texts().join(u'\n').toStdString();
    EXPECT_FALSE(results.window()->isVisible());
    EXPECT_FALSE(context.session.App1 || context.session.App2);

    // The next run goes as ever.
    notices.prompts.clear();
    notices.passwords = {QStringLiteral("secret"), QStringLiteral("secret")};
    button(window, "PushButton5")->click();
    EXPECT_TRUE(results.window()->isVisible());
    EXPECT_TRUE(notices.notices.empty()) << notices.texts().join(u'\n').toStdString();
}

// The windows' password dialog names the file and says when the last
// password was wrong.
TEST(MainWindow, ThePasswordDialogNamesTheFile)
{
    // The real dialogs, answered by timers that act once the modal dialog's loop is running.
    MessageBoxNotifier dialogs;
    // Path, file number, and whether the previous password was wrong.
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

    // Cancel cancels the run.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        label = dialog->labelText();
        dialog->reject();
    });
    // Rejecting the dialog throws QuestionCancelled rather than returning an empty value.
    EXPECT_THROW(dialogs.askPassword({first.path, 2, true}), QuestionCancelled);
    EXPECT_TRUE(label.startsWith(QStringLiteral("The password is wrong.")));
}

// Whether the start-up window is up while Form_Load waits.
bool splashShownDuringStartUp(AppContext& context, MainWindow& window, double seconds)
{
    bool shown = false;
    // The timer fires during Form_Load's wait, so it sees the start-up window while it is up.
    QTimer::singleShot(0, [&] { shown = context.splash.get() && context.splash.get()->isVisible(); });
    context.homePageDraw = test::noHomePage;
    window.Form_Load(seconds);
    return shown;
}

TEST(SplashWindow, ShownUnlessHiddenAndItsCheckBoxHidesItNextTime)
{
    AppContext context;
    // The start-up picture is looked up in the Splash folder beside the program.
    ASSERT_FALSE(splashPicturePath().isEmpty()) << "the build puts Splash/ beside the program";
    EXPECT_TRUE(splashPicturePath().startsWith(programFile(QStringLiteral("Splash"))));

    forgetSettings(); // no setting: shown
    {
        MainWindow window(context);
        EXPECT_TRUE(splashShownDuringStartUp(context, window, 0.2));
        ASSERT_NE(context.splash.get(), nullptr);
        // The start-up window still exists after Form_Load but is hidden by then.
        EXPECT_FALSE(context.splash.get()->isVisible()); // gone when the main window shows
        QCheckBox* hide = child<QCheckBox>(context.splash.get(), "Check1");
        EXPECT_EQ(hide->text(), QStringLiteral("Hide this at next startup"));
        // Ticking the box stores "1" at once.
        hide->click();
        EXPECT_EQ(GetSetting(setting::kShowAgain, {}), QStringLiteral("1"));
    }
    {
        MainWindow window(context); // "1": not shown
        EXPECT_FALSE(splashShownDuringStartUp(context, window, 0.2));
    }
    // Only the stored value "1" hides the window; any other text shows it.
    SaveSetting(setting::kShowAgain, QStringLiteral("yes")); // not a number: shown
    {
        MainWindow window(context);
        EXPECT_TRUE(splashShownDuringStartUp(context, window, 0.2));
    }
}

} // namespace
} // namespace duolex
