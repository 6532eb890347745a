// A comparison started from the main window, and what the user does with its
// results: following report links, saving, going back.
#include "app/app_context.h"
#include "app/desktop_services.h"
#include "app/document_pages.h"
#include "app/drawing_pane.h"
#include "app/main_window.h"
#include "app/results_window.h"
#include "app/results_window_host.h"
#include "app/settings_store.h"
#include "app/window_geometry.h"
#include "app/window_test_support.h"
#include "common/program_folder.h"
#include "report/report_writer.h"
#include "spreadsheet/spreadsheet_session.h"
#include "support/test_support.h"
#include "workbook/workbook_loader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QToolButton>
#include <QSplitter>
#include <QWebEngineHistory>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <gtest/gtest.h>

namespace duolex {
namespace {

using test::button;
using test::child;
using test::field;
using test::label;
using test::option;
using test::sheetList;

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The main window with two workbooks compared (copies, so that the
// documents quote the same paths wherever the project lies), and the results
// window showing them.
class ComparedSamples : public testing::Test {
protected:
    void SetUp() override
    {
        const QStringList books = test::copiesIn(
            folder.path(), {test::fixture(QStringLiteral("compare-a.xlsx")), test::fixture(QStringLiteral("compare-b.xlsx"))});
        test::rememberWorkbooks(books[0], books[1]);
        SaveSetting(setting::kOutputFolder, output.path());
        test::forgetResultsWindowSize();
        main.Form_Load(0);
        button(main, "PushButton5")->click();
        results = host.window();
        reportPane = child<QWebEngineView>(results, "WebBrowser2");
        drawingPane = child<DrawingPane>(results, "WebBrowser1");
        ASSERT_TRUE(test::waitUntil([&] { return results->isVisible() && !results->loading(); }));
        // compare-a has a sheet that compare-b lacks: said once.
        ASSERT_EQ(notices.notices.size(), 1u);
        EXPECT_TRUE(notices.notices[0].text.contains(QStringLiteral("OnlyInA"))) << notices.notices[0].text.toStdString();
        notices.notices.clear();
    }
    void TearDown() override
    {
        if (context.session.App1)
            closeExcelFiles(context.session);
    }

    int cellsIn(QWebEngineView* pane)
    {
        return test::evaluate(pane->page(), QStringLiteral("document.getElementsByTagName('td').length")).toInt();
    }

    AppContext context;
    test::RecordingNotifier notices{context.reporting};
    test::EndProgramCounter ends{context};
    QTemporaryDir folder;
    QTemporaryDir output;
    ResultsWindowHost host{context};
    MainWindow main{context};
    ResultsWindow* results = nullptr;
    QWebEngineView* reportPane = nullptr;
    DrawingPane* drawingPane = nullptr;
};

TEST_F(ComparedSamples, ResultsWindowTakesOverWithBothDocumentsLoaded)
{
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(context.ReturnWindow, QStringLiteral("Form1"));
    EXPECT_GT(cellsIn(reportPane), 0);
    EXPECT_GT(cellsIn(drawingPane), 0);
    // Documents this small are shown whole, as published, with no page bars.
    EXPECT_FALSE(child<DocumentPages>(results, "ReportPages")->isVisible());
    EXPECT_FALSE(child<DocumentPages>(results, "DrawingPages")->isVisible());
    EXPECT_EQ(contentsOf(reportPane->url().toLocalFile()), contentsOf(results->shownReportPath()));
    EXPECT_EQ(drawingPane->url().toLocalFile(), results->shownVisualizedPath());
    EXPECT_EQ(field(*results, "Text1")->text(), output.path());
    // The comparison closed its instances.
    EXPECT_FALSE(context.session.App1);

    // Timer1 deletes the temporary documents; the panes keep their own.
    if (child<QTimer>(results, "Timer1")->isActive()) {
        ASSERT_TRUE(QSignalSpy(child<QTimer>(results, "Timer1"), &QTimer::timeout).wait(60000));
    }
    EXPECT_FALSE(QFileInfo::exists(context.documents.reportPath()));
    EXPECT_FALSE(QFileInfo::exists(context.documents.visualizedPath()));
    EXPECT_FALSE(child<QTimer>(results, "Timer1")->isActive());
    EXPECT_GT(cellsIn(drawingPane), 0); // still shown
}

TEST_F(ComparedSamples, TheSummaryOfTheRunStandsAboveThePanes)
{
    EXPECT_EQ(label(*results, "lblSummary")->text(), QStringLiteral("7 differences: 2 different, 5 missing"));
    // On the line of the report's caption, right of it, above the report.
    const QRect summary = label(*results, "lblSummary")->geometry();
    EXPECT_GT(summary.left(), label(*results, "Label3")->geometry().right());
    const QWidget* report = reportPane;
    const QRect pane(report->mapTo(results, QPoint(0, 0)), report->size());
    EXPECT_LE(summary.bottom(), pane.top());
    EXPECT_LE(summary.right(), pane.right() + 1);
    EXPECT_GE(summary.width(), results->fontMetrics().horizontalAdvance(label(*results, "lblSummary")->text()));

    // The next run's own: the same workbook in another format.
    field(main, "Text2")->setText(test::fixture(QStringLiteral("compare-a.ods")));
    button(main, "PushButton5")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !results->loading(); }));
    EXPECT_EQ(label(*results, "lblSummary")->text(), QStringLiteral("No differences"));
}

TEST_F(ComparedSamples, ReportLinkBringsTheDrawingToItsCell)
{
    QSignalSpy reached(drawingPane, &DrawingPane::anchorReached);
    // The first link of the report, clicked as the user would (it targets
    // "Visualized" and calls window.open).
    const QString name = test::evaluate(reportPane->page(),
                                        QStringLiteral("(function(){var a=document.querySelector('a[href*=\"#\"]');"
                                                       "if(!a)return '';a.click();return a.hash.substring(1);})()"))
                             .toString();
    ASSERT_FALSE(name.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !reached.isEmpty(); }));
    EXPECT_EQ(reached.first().at(0).toString(), QUrl::fromPercentEncoding(name.toUtf8()));
    EXPECT_TRUE(reached.first().at(1).toBool());
    EXPECT_EQ(test::evaluate(drawingPane->page(), QStringLiteral("document.activeElement.name")).toString(),
              reached.first().at(0).toString());
    // No window was opened, and the report is still where it was.
    EXPECT_TRUE(reportPane->url().isLocalFile());
    EXPECT_GT(cellsIn(reportPane), 0);

    // Links clicked one right after the other each reach their cell.
    reached.clear();
    const QString last = test::evaluate(reportPane->page(),
                                        QStringLiteral("(function(){var l=document.querySelectorAll('a[target=Visualized]');"
                                                       "for(var i=0;i<l.length;++i)l[i].click();return l[l.length-1].textContent;})()"))
                             .toString();
    ASSERT_TRUE(test::waitUntil([&] { return !reached.isEmpty() && reached.last().at(0).toString() == last; }));
    EXPECT_TRUE(reached.last().at(1).toBool());
    EXPECT_EQ(test::evaluate(drawingPane->page(), QStringLiteral("document.activeElement.name")).toString(), last);
    EXPECT_EQ(reportPane->url().fileName(), QStringLiteral("report.htm"));
}

// Records what the panes hand to the desktop.
struct RecordingDesktop final : DesktopServices {
    explicit RecordingDesktop(AppContext& context) : context(context) { context.desktop = this; }
    ~RecordingDesktop() override { context.desktop = &DesktopServices::real(); }
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    QString chooseFileToSave(QWidget*, const QString&, const QString& filter, const QString& suggested) override
    {
        asked << suggested << filter;
        return saveAs;
    }
    AppContext& context;
    QList<QUrl> opened;
    QStringList asked;
    QString saveAs; // the name the save dialog answers (empty: cancelled)
};

TEST_F(ComparedSamples, AWorkbookLinkOpensOutsideThePanesWhichKeepTheirDocuments)
{
    RecordingDesktop desktop(context);
    for (QWebEngineView* pane : {reportPane, static_cast<QWebEngineView*>(drawingPane)}) {
        desktop.opened.clear();
        const QUrl shown = pane->url();
        // The heading's first link names file 1.
        test::evaluate(pane->page(), QStringLiteral("document.querySelector('h2 a').click()"));
        ASSERT_TRUE(test::waitUntil([&] { return !desktop.opened.isEmpty(); }));
        EXPECT_TRUE(desktop.opened.first().path().endsWith(QStringLiteral("/compare-a.xlsx")))
            << desktop.opened.first().toString().toStdString();
        EXPECT_EQ(pane->url(), shown);
        EXPECT_GT(cellsIn(pane), 0);
    }
    // The drawing's own anchors stay in the drawing.
    desktop.opened.clear();
    test::evaluate(drawingPane->page(), QStringLiteral("document.querySelector('a.nullhref').click()"));
    EXPECT_TRUE(test::evaluate(drawingPane->page(), QStringLiteral("location.hash")).toString() == QStringLiteral("#null"));
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(ComparedSamples, SavingWritesThePublishedDocumentsAndReplacesEarlierCopies)
{
    const QString report = QDir(output.path()).filePath(QStringLiteral("report.htm"));
    const QString drawing = QDir(output.path()).filePath(QStringLiteral("visualized.htm"));
    const QByteArray published = contentsOf(results->shownReportPath());
    const QByteArray publishedDrawing = contentsOf(results->shownVisualizedPath());
    ASSERT_TRUE(published.startsWith("\xEF\xBB\xBF<html><head><title>Duolex - Report</title>"))
        << published.left(80).toStdString();
    // What the panes show changes as the user works in them (focus frames,
    // here a whole body): the documents saved are the comparison's all the same.
    test::evaluate(drawingPane->page(), QStringLiteral("document.body.innerHTML='changed';"));
    button(*results, "PushButton6")->click();
    // Said with the folder they went to.
    const QString saved = QStringLiteral("Saved report.htm and visualized.htm in %1.").arg(output.path());
    ASSERT_EQ(notices.texts(), QStringList{saved});
    EXPECT_EQ(contentsOf(report), published);
    EXPECT_EQ(contentsOf(drawing), publishedDrawing);

    // Saving again into the same folder replaces both, leaving nothing else;
    // the folder as the "..." button writes it is named the same way.
    test::writeFile(output.path(), QStringLiteral("visualized.htm"), "earlier");
    field(*results, "Text1")->setText(output.path() + u'/');
    button(*results, "PushButton6")->click();
    EXPECT_EQ(notices.texts().size(), 2);
    EXPECT_EQ(notices.texts().back(), saved);
    EXPECT_EQ(contentsOf(report), published);
    EXPECT_EQ(contentsOf(drawing), publishedDrawing);
    EXPECT_EQ(QDir(output.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // The disk fills while the larger of the two is written: the smaller one
    // fits, yet the earlier pair stays as it was.
    const bool drawingLarger = publishedDrawing.size() > published.size();
    ASSERT_GT(std::abs(publishedDrawing.size() - published.size()), 2000);
    {
        test::FullDisk full(quint64(published.size() + publishedDrawing.size()) / 2);
        button(*results, "PushButton6")->click();
    }
    ASSERT_EQ(notices.notices.size(), 3u);
    EXPECT_EQ(notices.notices.back().title, QStringLiteral("Application Error")) << notices.texts().back().toStdString();
    EXPECT_TRUE(notices.texts().back().contains(drawingLarger ? QStringLiteral("visualized.htm") : QStringLiteral("report.htm")))
        << notices.texts().back().toStdString();
    EXPECT_EQ(contentsOf(report), published);
    EXPECT_EQ(contentsOf(drawing), publishedDrawing);
    EXPECT_EQ(QDir(output.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // A folder that is not there: said, and nothing written.
    field(*results, "Text1")->setText(QDir(output.path()).filePath(QStringLiteral("gone")));
    button(*results, "PushButton6")->click();
    EXPECT_EQ(notices.texts().back(), QStringLiteral("Output folder does not exist."));
    EXPECT_FALSE(QFileInfo::exists(QDir(output.path()).filePath(QStringLiteral("gone"))));
    EXPECT_EQ(GetSetting(setting::kOutputFolder, {}), field(*results, "Text1")->text());
}

TEST_F(ComparedSamples, SavingAsWorkbookWritesTheShownRunsDifferencesUnderTheChosenName)
{
    RecordingDesktop desktop(context);
    // A comparison writes no workbook until one is asked for.
    EXPECT_FALSE(QFileInfo::exists(QDir(context.documents.path()).filePath(QStringLiteral("differences.xlsx"))));
    QDirIterator written(context.documents.path(), {QStringLiteral("*.xlsx")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(written.hasNext()) << written.next().toStdString();

    // The compared files change after the run (the session has let them
    // go): the workbook is still that of the results shown.
    const QString file2 = QDir(folder.path()).filePath(QStringLiteral("compare-b.xlsx"));
    ASSERT_TRUE(QFile::remove(file2));
    ASSERT_TRUE(QFile::copy(test::fixture(QStringLiteral("compare-a.xlsx")), file2));

    // The dialog suggests the output folder; a name without an extension gets ".xlsx".
    desktop.saveAs = QDir(output.path()).filePath(QStringLiteral("differences of a and b"));
    button(*results, "SaveWorkbookButton")->click();
    const QString saved = desktop.saveAs + QStringLiteral(".xlsx");
    ASSERT_EQ(notices.texts(), QStringList{QStringLiteral("Saved %1.").arg(saved)});
    EXPECT_EQ(desktop.asked,
              (QStringList{QDir(output.path()).filePath(QStringLiteral("differences.xlsx")),
                           QStringLiteral("Excel workbooks (*.xlsx)")}));
    // Its own reader finds the run's seven differences listed (the files
    // as they are now would have none but the missing sheet).
    const std::shared_ptr<const WorkbookData> book = loadWorkbook(saved, {}, ReadOptions{}, context.libreOffice);
    ASSERT_GE(book->sheetCount(), 2);
    EXPECT_EQ(book->sheet(1).name(), QStringLiteral("Differences"));
    int listed = 0;
    for (const StoredCell& cell : book->sheet(1).rows(2, kMaxRows))
        listed += cell.column == 1;
    EXPECT_EQ(listed, 7);

    // Cancelled: nothing said, nothing written.
    desktop.saveAs.clear();
    button(*results, "SaveWorkbookButton")->click();
    EXPECT_EQ(notices.texts().size(), 1);
    EXPECT_EQ(QDir(output.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(saved).fileName()});

    // A folder that is not there: a plain message naming the file, no error report, no "Saved".
    desktop.saveAs = QDir(output.path()).filePath(QStringLiteral("gone/differences.xlsx"));
    button(*results, "SaveWorkbookButton")->click();
    ASSERT_EQ(notices.notices.size(), 2u);
    EXPECT_EQ(notices.notices.back().title, QStringLiteral("Duolex"));
    EXPECT_TRUE(notices.texts().back().contains(desktop.saveAs)) << notices.texts().back().toStdString();
}

TEST_F(ComparedSamples, PanesReloadTheirDocumentsAfterTheTemporaryOnesWentAndSavingStillSavesThem)
{
    const QByteArray published = contentsOf(results->shownReportPath());
    if (child<QTimer>(results, "Timer1")->isActive()) {
        ASSERT_TRUE(QSignalSpy(child<QTimer>(results, "Timer1"), &QTimer::timeout).wait(60000));
    }
    ASSERT_FALSE(QFileInfo::exists(context.documents.reportPath()));
    ASSERT_FALSE(QFileInfo::exists(context.documents.visualizedPath()));

    // The user reloads both panes: each shows its document again, not the
    // browser's page for a file that cannot be reached.
    const int reportCells = cellsIn(reportPane);
    const int drawingCells = cellsIn(drawingPane);
    for (QWebEngineView* pane : {reportPane, static_cast<QWebEngineView*>(drawingPane)}) {
        QSignalSpy loaded(pane, &QWebEngineView::loadFinished);
        pane->triggerPageAction(QWebEnginePage::Reload);
        ASSERT_TRUE(test::waitUntil([&] { return !loaded.isEmpty(); }));
        EXPECT_TRUE(loaded.first().at(0).toBool());
    }
    EXPECT_EQ(cellsIn(reportPane), reportCells);
    EXPECT_EQ(cellsIn(drawingPane), drawingCells);
    EXPECT_EQ(test::evaluate(reportPane->page(), QStringLiteral("document.title")).toString(),
              QStringLiteral("Duolex - Report"));

    button(*results, "PushButton6")->click();
    ASSERT_EQ(notices.texts(), QStringList{QStringLiteral("Saved report.htm and visualized.htm in %1.").arg(output.path())});
    EXPECT_EQ(contentsOf(QDir(output.path()).filePath(QStringLiteral("report.htm"))), published);
}

TEST_F(ComparedSamples, EveryRunOpensAtTheTopOfBothDocuments)
{
    // Small panes, so that both documents scroll; the user scrolls both down.
    results->resize(results->minimumSize());
    const QList<QWebEngineView*> panes{reportPane, static_cast<QWebEngineView*>(drawingPane)};
    for (QWebEngineView* pane : panes) {
        ASSERT_TRUE(test::waitUntil([&] {
            return test::evaluate(pane->page(), QStringLiteral("window.scrollTo(0, 100000); window.scrollY")).toInt() > 0;
        }));
    }
    button(*results, "PushButton8")->click();
    button(main, "PushButton5")->click();
    ASSERT_TRUE(test::waitUntil([&] { return results->isVisible() && !results->loading(); }));
    for (QWebEngineView* pane : panes) {
        EXPECT_EQ(test::evaluate(pane->page(), QStringLiteral("window.scrollY")).toInt(), 0) << pane->url().toString().toStdString();
        // Nor can a pane go back to the earlier run's document.
        EXPECT_FALSE(pane->history()->canGoBack());
        EXPECT_GT(cellsIn(pane), 0);
    }
}

TEST_F(ComparedSamples, PanesShowTheDocumentsInACompactSansSerifFontOfTheirOwn)
{
    for (QWebEngineView* pane : {reportPane, static_cast<QWebEngineView*>(drawingPane)}) {
        const QString look = test::evaluate(pane->page(), QStringLiteral("(function(){var b=getComputedStyle(document.body),"
                                                                         "h=getComputedStyle(document.querySelector('h2')),"
                                                                         "t=getComputedStyle(document.querySelector('td'));"
                                                                         "return [b.fontFamily,h.fontSize,t.fontSize].join('|');})()"))
                                 .toString();
        EXPECT_EQ(look, QStringLiteral("Arial, \"Liberation Sans\", Helvetica, sans-serif|15px|12px"));
        // The style is the panes', not the document's.
        const QString markup = test::evaluate(pane->page(), QStringLiteral("document.documentElement.outerHTML")).toString();
        EXPECT_FALSE(markup.contains(QStringLiteral("sans-serif")));
    }
}

TEST_F(ComparedSamples, TheWindowGrowsWithItsPanesAndRemembersItsSizeAndSplit)
{
    // Both captions whole.
    for (const QLabel* caption : {label(*results, "Label2"), label(*results, "Label3")})
        EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()))
            << caption->text().toStdString();

    QSplitter* splitter = child<QSplitter>(results, "PanesSplitter");
    const QLineEdit* folderBox = field(*results, "Text1");
    const QPushButton* saveButton = button(*results, "PushButton6");
    const QSize given = results->size();
    const QRect report = reportPane->geometry(), folder = folderBox->geometry(), save = saveButton->geometry();
    const int panesHeight = splitter->height();
    // Wider and less tall (the offscreen screen is 800 x 600).
    const QSize larger(given.width() + 240, given.height() - 100);
    results->resize(larger);
    ASSERT_TRUE(test::waitUntil([&] { return results->size() == larger; }));
    EXPECT_EQ(reportPane->width(), report.width() + 240);
    EXPECT_EQ(drawingPane->width(), report.width() + 240);
    EXPECT_EQ(splitter->height(), panesHeight - 100);
    EXPECT_EQ(folderBox->width(), folder.width() + 240);
    EXPECT_EQ(button(*results, "PushButton7")->geometry().left(),
              folderBox->geometry().right() + 1 + px(6960) - px(240) - px(6660));
    // The three buttons share the new width.
    EXPECT_EQ(saveButton->geometry(), QRect(save.x() + 80, save.y() - 100, save.width() + 80, save.height()));
    EXPECT_EQ(saveButton->geometry().right() + 1 + px(5280 - 5160), button(*results, "SaveWorkbookButton")->x());
    EXPECT_EQ(button(*results, "SaveWorkbookButton")->geometry().right(), folderBox->parentWidget()->geometry().right());
    EXPECT_EQ(button(*results, "PushButton8")->geometry().right() + 1 + px(3960 - 3840), saveButton->x());

    // The user gives the drawing more room, goes back; the next window opens so.
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    splitter->setSizes({total / 4, total - total / 4});
    button(*results, "PushButton8")->click();
    EXPECT_EQ(GetSetting(setting::kResultsWindowSize, {}), QStringLiteral("%1,%2").arg(larger.width()).arg(larger.height()));
    EXPECT_EQ(GetSetting(setting::kResultsWindowMaximized, {}), QStringLiteral("0"));
    {
        ResultsWindow again(context);
        EXPECT_EQ(again.size(), larger);
        const QList<int> split = child<QSplitter>(&again, "PanesSplitter")->sizes();
        ASSERT_EQ(split.size(), 2);
        EXPECT_NEAR(double(split[0]) / (split[0] + split[1]), 0.25, 0.02);
        // Maximised, it is remembered as maximised, with the size to go back to.
        again.showMaximized();
        ASSERT_TRUE(test::waitUntil([&] { return again.isMaximized(); }));
        again.hide();
        EXPECT_EQ(GetSetting(setting::kResultsWindowMaximized, {}), QStringLiteral("1"));
        EXPECT_EQ(GetSetting(setting::kResultsWindowSize, {}), QStringLiteral("%1,%2").arg(larger.width()).arg(larger.height()));
    }
    {
        ResultsWindow maximised(context);
        EXPECT_TRUE(maximised.windowState() & Qt::WindowMaximized);
    }
    // Remembered text that is no size is passed over; the keys of old are as they were.
    SaveSetting(setting::kResultsWindowSize, QStringLiteral("wide"));
    SaveSetting(setting::kResultsPanesSplit, QStringLiteral("-5,7"));
    SaveSetting(setting::kResultsWindowMaximized, QStringLiteral("0"));
    {
        ResultsWindow fresh(context);
        EXPECT_EQ(fresh.size(), given.boundedTo(fresh.screen()->availableGeometry().size()));
        EXPECT_GT(child<QSplitter>(&fresh, "PanesSplitter")->sizes().value(0), 0);
    }
    QSettings store(QSettings::UserScope, QStringLiteral("Corvane"));
    store.beginGroup(QStringLiteral("Duolex"));
    QStringList keys = store.childKeys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("Compare With"), QStringLiteral("Excel File"), QStringLiteral("Output Folder"),
                                 QStringLiteral("Results Panes Split"), QStringLiteral("Results Window Maximized"),
                                 QStringLiteral("Results Window Size"), QStringLiteral("ShowAgain")}));
    EXPECT_EQ(store.value(QStringLiteral("Output Folder")).toString(), output.path());
}

// How many rows of the pane's document, from its top, are wholly in view
// (of its first table only, with `firstTable`).
int rowsInView(QWebEngineView* pane, bool firstTable = false)
{
    return test::evaluate(pane->page(),
                          QStringLiteral("(function(){var t=document.querySelector('table');"
                                         "var rows=%1?t.querySelectorAll('tr'):document.querySelectorAll('tr');"
                                         "return Array.from(rows).filter(function(r){"
                                         "return r.getBoundingClientRect().bottom<=window.innerHeight;}).length;})()")
                              .arg(firstTable ? QStringLiteral("true") : QStringLiteral("false")))
        .toInt();
}

TEST(ResultsWindowSize, TheFirstShowsFifteenReportRowsAndTheDrawingsFirstOnesOnAScreenOf1280By1024)
{
    AppContext context;
    // Two thirds of the width, seven eighths of the height; never smaller
    // than the window's layout nor larger than the screen leaves room for.
    EXPECT_EQ(firstResultsWindowSize({1280, 1024}), QSize(853, 896));
    EXPECT_EQ(firstResultsWindowSize({1280, 984}), QSize(853, 861)); // a panel taken off
    EXPECT_EQ(firstResultsWindowSize({3840, 2160}), QSize(2560, 1890));
    EXPECT_EQ(firstResultsWindowSize({800, 600}), QSize(px(8040), 600));

    // The sample workbooks, twenty differences, compared from the main
    // window by their bare names: the documents quote no folder, so that
    // their rows are as long wherever the project and the temporary files lie.
    QTemporaryDir folder;
    test::copiesIn(folder.path(), {programFile(QStringLiteral("Samples/sample1.xls")),
                                   programFile(QStringLiteral("Samples/sample2.xls"))});
    const test::InFolder there(folder.path());
    test::rememberWorkbooks(QStringLiteral("sample1.xls"), QStringLiteral("sample2.xls"));
    test::forgetResultsWindowSize();
    test::RecordingNotifier notices(context.reporting);
    ResultsWindowHost host(context);
    MainWindow main(context);
    main.Form_Load(0);
    button(main, "PushButton5")->click();
    ResultsWindow* results = host.window();
    ASSERT_TRUE(test::waitUntil([&] { return results->isVisible() && !results->loading(); }));
    // The first window takes that size on whatever screen it is shown.
    EXPECT_EQ(results->size(), firstResultsWindowSize(results->screen()->availableGeometry().size()));

    // At the size it takes on a screen of 1280 x 1024, with or without a
    // panel, the report shows at least fifteen rows below its heading and the
    // drawing its column letters and first rows.
    for (const QSize room : {QSize(1280, 1024), QSize(1280, 984)}) {
        results->resize(firstResultsWindowSize(room));
        for (const char* name : {"WebBrowser2", "WebBrowser1"}) {
            QWebEngineView* pane = child<QWebEngineView>(results, name);
            ASSERT_TRUE(test::waitUntil([&] {
                return test::evaluate(pane->page(), QStringLiteral("window.innerHeight")).toInt() == pane->height();
            }));
        }
        EXPECT_GE(rowsInView(child<QWebEngineView>(results, "WebBrowser2")), 15) << room.height();
        EXPECT_GE(rowsInView(child<QWebEngineView>(results, "WebBrowser1"), true), 4) << room.height();
    }
    results->hide();
    if (context.session.App1)
        closeExcelFiles(context.session);
}

// The same comparison with documents counted large: both are shown a few
// rows a page.
class PagedSamples : public ComparedSamples {
protected:
    void SetUp() override
    {
        context.paging = {0, 700};
        ComparedSamples::SetUp();
    }
};

TEST_F(PagedSamples, LargeDocumentsAreShownAPageAtATimeAndEveryReportLinkTurnsTheDrawingToItsCell)
{
    DocumentPages* reportPages = child<DocumentPages>(results, "ReportPages");
    DocumentPages* drawingPages = child<DocumentPages>(results, "DrawingPages");
    ASSERT_TRUE(reportPages->isVisible());
    ASSERT_TRUE(drawingPages->isVisible());
    ASSERT_GT(reportPages->pageCount(), 1);
    ASSERT_GT(drawingPages->pageCount(), 1);
    EXPECT_EQ(reportPages->page(), 0);
    EXPECT_FALSE(child<QToolButton>(reportPages, "Previous")->isEnabled());
    EXPECT_TRUE(child<QToolButton>(reportPages, "Next")->isEnabled());
    EXPECT_EQ(label(*reportPages, "PageCount")->text(), QStringLiteral("of %1").arg(reportPages->pageCount()));
    // Each pane holds a page, with the document's heading.
    const int reportRows = test::evaluate(reportPane->page(), QStringLiteral("document.querySelectorAll('tr').length")).toInt();
    EXPECT_GT(reportRows, 0);
    EXPECT_LT(reportRows, 7);
    EXPECT_EQ(test::evaluate(drawingPane->page(), QStringLiteral("document.querySelectorAll('h2').length")).toInt(), 1);

    // Every link of every report page, clicked as the user would, brings the
    // drawing to its cell, turning to the page that holds it.
    QSignalSpy reached(drawingPane, &DrawingPane::anchorReached);
    QStringList followed;
    for (int page = 0; page < reportPages->pageCount(); ++page) {
        if (page > 0) {
            QSignalSpy loaded(reportPane, &QWebEngineView::loadFinished);
            child<QToolButton>(reportPages, "Next")->click();
            ASSERT_TRUE(test::waitUntil([&] { return !loaded.isEmpty(); }));
        }
        EXPECT_EQ(child<QSpinBox>(reportPages, "PageNumber")->value(), page + 1);
        const int links = test::evaluate(reportPane->page(),
                                         QStringLiteral("document.querySelectorAll('a[target=Visualized]').length")).toInt();
        for (int link = 0; link < links; ++link) {
            reached.clear();
            const QString name =
                test::evaluate(reportPane->page(),
                               QStringLiteral("(function(){var a=document.querySelectorAll('a[target=Visualized]')[%1];"
                                              "a.click();return a.textContent;})()").arg(link))
                    .toString();
            ASSERT_TRUE(test::waitUntil([&] { return !reached.isEmpty(); })) << name.toStdString();
            EXPECT_EQ(reached.first().at(0).toString(), name);
            EXPECT_TRUE(reached.first().at(1).toBool()) << name.toStdString();
            EXPECT_EQ(test::evaluate(drawingPane->page(), QStringLiteral("document.activeElement.name")).toString(), name);
            EXPECT_EQ(child<QSpinBox>(drawingPages, "PageNumber")->value(), drawingPages->page() + 1);
            followed << name;
        }
    }
    EXPECT_EQ(followed.size(), 7);
    EXPECT_FALSE(child<QToolButton>(reportPages, "Next")->isEnabled());

    // Paging by hand, and a page number typed.
    const auto turned = [&](const std::function<void()>& turn) {
        QSignalSpy loaded(drawingPane, &QWebEngineView::loadFinished);
        turn();
        return test::waitUntil([&] { return !loaded.isEmpty(); });
    };
    if (drawingPages->page() == 0) {
        ASSERT_TRUE(turned([&] { child<QToolButton>(drawingPages, "Next")->click(); }));
    }
    ASSERT_TRUE(turned([&] { child<QSpinBox>(drawingPages, "PageNumber")->setValue(1); }));
    EXPECT_EQ(drawingPages->page(), 0);
    EXPECT_FALSE(child<QToolButton>(drawingPages, "Previous")->isEnabled());
    EXPECT_GT(cellsIn(drawingPane), 0);

    // Saving saves the whole documents as published.
    const QByteArray published = contentsOf(results->shownReportPath());
    const QByteArray publishedDrawing = contentsOf(results->shownVisualizedPath());
    button(*results, "PushButton6")->click();
    EXPECT_EQ(contentsOf(QDir(output.path()).filePath(QStringLiteral("report.htm"))), published);
    EXPECT_EQ(contentsOf(QDir(output.path()).filePath(QStringLiteral("visualized.htm"))), publishedDrawing);
    EXPECT_EQ(published.count("<tr>"), 7);
}

TEST_F(ComparedSamples, BackReturnsToTheMainWindowAndClosingEndsTheProgram)
{
    button(*results, "PushButton8")->click();
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(results->isVisible());

    // A second comparison shows the same results window again.
    button(main, "PushButton5")->click();
    ASSERT_TRUE(test::waitUntil([&] { return results->isVisible() && !results->loading(); }));
    EXPECT_EQ(host.window(), results);
    EXPECT_FALSE(main.isVisible());

    results->close();
    EXPECT_EQ(ends.ends, 1);
}

} // namespace
} // namespace duolex
