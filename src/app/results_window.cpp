#include "app/results_window.h"

#include "app/app_windows.h"
#include "app/drawing_pane.h"
#include "app/main_window.h"
#include "app/settings_store.h"
#include "app/shell_utils.h"
#include "app/window_geometry.h"
#include "common/error_trap.h"
#include "common/failure.h"
#include "common/notifier.h"
#include "report/document_file.h"
#include "report/report_writer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <optional>

namespace duolex {
namespace {

// The markup inside the root element of the pane's document, as the browser
// serializes what it shows.
QString rootInnerMarkup(QWebEngineView* pane)
{
    QString markup;
    bool done = false;
    QEventLoop wait;
    pane->page()->runJavaScript(QStringLiteral("document.documentElement.innerHTML"), [&](const QVariant& result) {
        markup = result.toString();
        done = true;
        wait.quit();
    });
    if (!done)
        wait.exec();
    return markup;
}

} // namespace

ResultsWindow::ResultsWindow()
{
    setObjectName(QStringLiteral("Form3"));
    setFont(windowFont());
    setFixedSize(px(8040), px(10245));

    // One profile for both panes, in memory only: nothing of the documents is
    // cached on disk.
    profile_ = new QWebEngineProfile(this);
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);

    PushButton6 = pushButtonAt(this, "Save Results", 3960, 9720, 3960, 405);
    PushButton8 = pushButtonAt(this, "< Back", 120, 9720, 3720, 405);
    WebBrowser1 = new DrawingPane(profile_, this);
    placeAt(WebBrowser1, 120, 4800, 7800, 3975);
    WebBrowser2 = new QWebEngineView(this);
    WebBrowser2->setPage(new ReportPage(profile_, WebBrowser1, WebBrowser2));
    placeAt(WebBrowser2, 120, 360, 7800, 3975);
    Label3 = new QLabel(QStringLiteral("Report Results:"), this);
    placeAt(Label3, 120, 120, 1455, 255);
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    placeAt(lblSummary, 1680, 120, 6240, 255);
    Label2 = new QLabel(QStringLiteral("Visualized Results:"), this);
    placeAt(Label2, 120, 4560, 1605, 225);
    Frame1 = new QGroupBox(QStringLiteral("Save Result(s) To This Folder"), this);
    placeAt(Frame1, 120, 8820, 7800, 795);
    Text1 = new QLineEdit(Frame1);
    placeAt(Text1, 240, 300, 6660, 345);
    PushButton7 = pushButtonAt(Frame1, "...", 6960, 300, 600, 345);

    setTabOrder(PushButton6, PushButton8);
    setTabOrder(PushButton8, WebBrowser1);
    setTabOrder(WebBrowser1, WebBrowser2);
    setTabOrder(WebBrowser2, Text1);
    setTabOrder(Text1, PushButton7);

    connect(PushButton6, &QPushButton::clicked, this, &ResultsWindow::PushButton6_Click);
    connect(PushButton7, &QPushButton::clicked, this, &ResultsWindow::PushButton7_Click);
    connect(PushButton8, &QPushButton::clicked, this, &ResultsWindow::PushButton8_Click);
    connect(Text1, &QLineEdit::textChanged, this, [](const QString& text) { SaveSetting(setting::kOutputFolder, text); });
    for (QWebEngineView* pane : {static_cast<QWebEngineView*>(WebBrowser1), WebBrowser2}) {
        connect(pane, &QWebEngineView::loadFinished, this, [this] {
            if (loadingPanes_ > 0 && --loadingPanes_ == 0) {
                if (deletionDue_)
                    deleteTemporaryDocuments();
                emit documentsLoaded();
            }
        });
    }

    // Loading the window.
    SetPlainColors(this);
    CenterForm(this);
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    setWindowIcon(QApplication::windowIcon());
    useButtonPointer(this);
    Text1->setText(GetSetting(setting::kOutputFolder, GetDesktopFolder()));
    SaveSetting(setting::kOutputFolder, Text1->text());

    Timer1 = new QTimer(this);
    Timer1->setInterval(2000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &ResultsWindow::Timer1_Timer);
    Timer1->start();
    const ErrorTrap::EventsRun events;
    QCoreApplication::processEvents();
}

ResultsWindow::~ResultsWindow()
{
    // The pages go before the profile they use.
    delete WebBrowser2;
    delete WebBrowser1;
}

void ResultsWindow::loadDocuments(const QString& reportPath, const QString& visualizedPath)
{
    loadingPanes_ = 2;
    WebBrowser2->load(QUrl::fromLocalFile(reportPath));
    WebBrowser1->load(QUrl::fromLocalFile(visualizedPath));
}

void ResultsWindow::showSummary(const QString& text) { lblSummary->setText(text); }

void ResultsWindow::Timer1_Timer()
{
    // The first documents are deleted once the panes hold them: a pane still
    // loading when the time comes would otherwise lose its file.
    if (loading())
        deletionDue_ = true;
    else
        deleteTemporaryDocuments();
    ErrorTrap trap("Form3", "Timer1");
    trap.run(108, [&] { Timer1->stop(); });
    trap.run(110, [&] { Timer1->setInterval(0); });
}

void ResultsWindow::deleteTemporaryDocuments()
{
    deletionDue_ = false;
    ErrorTrap trap("Form3", "Timer1");
    bool exists = false;
    trap.run(100, [&] { exists = QFileInfo(reportDocumentPath()).isFile(); });
    if (exists)
        trap.run(102, [] { DeleteFileQuietly(reportDocumentPath()); });
    exists = false;
    trap.run(104, [&] { exists = QFileInfo(visualizedDocumentPath()).isFile(); });
    if (exists)
        trap.run(106, [] { DeleteFileQuietly(visualizedDocumentPath()); });
}

void ResultsWindow::PushButton6_Click()
{
    ErrorTrap trap("Form3", "PushButton6_Click");
    const QString folder = Text1->text();
    bool exists = true;
    trap.run(106, [&] { exists = !folder.isEmpty() && QFileInfo(folder).isDir(); });
    if (!exists) {
        trap.run(108, [] { showPlainNotice(QStringLiteral("Output folder does not exist.")); });
        return;
    }
    // Both documents are written first and put in place together, so that a
    // failure leaves the folder's earlier pair as it was.
    const QDir target(folder);
    std::optional<DocumentFile> report, drawing;
    const bool reportWritten = trap.run(110, [&] {
        report.emplace(QDir::toNativeSeparators(target.filePath(QStringLiteral("report.htm"))));
        report->write({rootInnerMarkup(WebBrowser2)});
    });
    const bool drawingWritten = reportWritten && trap.run(112, [&] {
        drawing.emplace(QDir::toNativeSeparators(target.filePath(QStringLiteral("visualized.htm"))));
        drawing->write({rootInnerMarkup(WebBrowser1)});
    });
    const bool saved = drawingWritten && trap.run(112, [&] {
        report->commit();
        drawing->commit();
    });
    // "Done." only when both were saved; a failure has had its report.
    if (saved)
        trap.run(114, [] { showPlainNotice(QStringLiteral("Done.")); });
}

void ResultsWindow::PushButton7_Click()
{
    ErrorTrap trap("Form3", "PushButton7_Click");
    QString folder;
    trap.run(100, [&] { folder = BrowseForFolder(this, QStringLiteral("Please select folder:")); });
    if (folder.isEmpty())
        return;
    if (!folder.endsWith(QDir::separator()))
        trap.run(106, [&] { Text1->setText(folder + QDir::separator()); });
    else
        trap.run(108, [&] { Text1->setText(folder); });
}

void ResultsWindow::PushButton8_Click()
{
    ErrorTrap trap("Form3", "PushButton8_Click");
    const QString& returnWindow = appWindows().ReturnWindow;
    if (returnWindow == QLatin1String("Form1"))
        trap.run(102, [] {
            if (!appWindows().main)
                throw Failure(QStringLiteral("The main window is gone"));
            appWindows().main->show();
        });
    else if (returnWindow == QLatin1String("Form2"))
        trap.run(106, [] {
            if (!appWindows().area)
                throw Failure(QStringLiteral("The area window is gone"));
            appWindows().area->show();
        });
    trap.run(108, [&] { hide(); });
}

void ResultsWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    closeSessionAndEndProgram();
}

} // namespace duolex
