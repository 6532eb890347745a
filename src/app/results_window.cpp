#include "app/results_window.h"

#include "app/app_context.h"
#include "app/desktop_services.h"
#include "app/document_pages.h"
#include "app/drawing_pane.h"
#include "app/main_window.h"
#include "app/settings_store.h"
#include "app/shell_utils.h"
#include "app/window_geometry.h"
#include "app/window_run.h"
#include "app/window_run_control.h"
#include "common/error_trap.h"
#include "common/failure.h"
#include "report/document_file.h"
#include "report/report_writer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <cerrno>
#include <optional>
#include <unistd.h>
#include <utility>

namespace duolex {
namespace {

// Keeps the document at `from` under the name `to` as well: a second name for
// the same file where the file system allows it (nothing is copied), a copy
// otherwise.
void keepDocument(const QString& from, const QString& to)
{
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return;
    QFile source(from);
    if (!source.copy(to))
        throw Failure(QStringLiteral("The document \"%1\" cannot be kept for the results window: %2")
                          .arg(QDir::toNativeSeparators(from), source.errorString()));
}

// A saved copy of a shown document: written beside its destination and put
// in place only on commit, so that a failure leaves an earlier copy as it
// was. Each failure throws Failure naming the file and the reason.
class SavedCopy {
public:
    SavedCopy(const QString& from, const QString& to) : path_(to), file_(to)
    {
        QFile source(from);
        if (!source.open(QIODevice::ReadOnly))
            throw Failure(QStringLiteral("The document \"%1\" cannot be read: %2")
                              .arg(QDir::toNativeSeparators(from), source.errorString()));
        // Written through the descriptor, so that a full disk shows as the
        // write that failed, with its reason.
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            fail(file_.errorString());
        QByteArray piece(1 << 20, Qt::Uninitialized);
        for (;;) {
            const qint64 count = source.read(piece.data(), piece.size());
            if (count < 0)
                throw Failure(QStringLiteral("The document \"%1\" cannot be read: %2")
                                  .arg(QDir::toNativeSeparators(from), source.errorString()));
            if (count == 0)
                break;
            put(piece.constData(), count);
        }
    }

    void commit()
    {
        if (file_.size() != written_)
            fail(QStringLiteral("it was cut short"));
        if (!file_.commit())
            fail(file_.errorString());
    }

private:
    void put(const char* bytes, qint64 count)
    {
        qint64 done = 0;
        while (done < count) {
            const ssize_t wrote = ::write(file_.handle(), bytes + done, std::size_t(count - done));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                fail(writeFailureReason(wrote < 0 ? errno : ENOSPC));
            done += wrote;
        }
        written_ += count;
    }

    [[noreturn]] void fail(const QString& reason)
    {
        file_.cancelWriting();
        throw Failure(QStringLiteral("The document \"%1\" cannot be written: %2").arg(path_, reason));
    }

    QString path_;
    QSaveFile file_;
    qint64 written_ = 0;
};

// Two numbers written "a,b" (the remembered size and split); nothing when
// the text is not that.
std::optional<std::pair<int, int>> numberPair(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool ok1 = false, ok2 = false;
    const int first = parts[0].trimmed().toInt(&ok1);
    const int second = parts[1].trimmed().toInt(&ok2);
    if (!ok1 || !ok2 || first <= 0 || second <= 0)
        return std::nullopt;
    return std::pair{first, second};
}

QString numberPairText(int first, int second) { return QStringLiteral("%1,%2").arg(first).arg(second); }

// The window's layout in twips, and the smallest size it takes in pixels.
constexpr int kGivenWidth = 8040;
constexpr int kGivenHeight = 10245;
constexpr int kSmallestWidth = 400;
constexpr int kSmallestHeight = 400;

} // namespace

QSize firstResultsWindowSize(QSize room)
{
    // Two thirds of the width and seven eighths of the height: on a screen
    // of 1280 x 1024, a panel taken off, the report shows some seventeen rows
    // below its heading and the drawing its first rows.
    const QSize share(room.width() * 2 / 3, room.height() * 7 / 8);
    return share.expandedTo(QSize(px(kGivenWidth), px(kGivenHeight))).boundedTo(room);
}

namespace {

// The style given to both panes on top of the documents' own: a compact
// sans-serif font and smaller headings. It never enters the documents.
QString paneStyle()
{
    // The documents have no doctype, so their tables do not take the body's
    // font size: it is given to them too.
    return QStringLiteral("body{font-family:Arial,'Liberation Sans',Helvetica,sans-serif;font-size:12px;margin:6px 8px}"
                          "table{font-size:12px}"
                          "h2{font-size:15px;margin:0 0 4px}"
                          "h3{font-size:12px;margin:0 0 4px}"
                          "p{margin:0 0 6px}"
                          "font[size='+1']{font-size:13px}");
}

} // namespace

ResultsWindow::ResultsWindow(AppContext& context) : context_(context), layout_(QSize(px(kGivenWidth), px(kGivenHeight)))
{
    setObjectName(QStringLiteral("Form3"));
    setFont(windowFont());
    resize(px(kGivenWidth), px(kGivenHeight));
    setMinimumSize(kSmallestWidth, kSmallestHeight);

    // One profile for both panes, in memory only: nothing of the documents is
    // cached on disk.
    profile_ = new QWebEngineProfile(this);
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // The panes' style is adopted by each document as it is created: it is
    // no part of the document's markup.
    QWebEngineScript style;
    style.setName(QStringLiteral("duolex-pane-style"));
    style.setInjectionPoint(QWebEngineScript::DocumentCreation);
    style.setWorldId(QWebEngineScript::MainWorld);
    style.setRunsOnSubFrames(false);
    style.setSourceCode(
        QStringLiteral("(function(css){var s=new CSSStyleSheet();s.replaceSync(css[0]);"
                       "document.adoptedStyleSheets=document.adoptedStyleSheets.concat([s]);})(%1)")
            .arg(QString::fromUtf8(QJsonDocument(QJsonArray{paneStyle()}).toJson(QJsonDocument::Compact))));
    profile_->scripts()->insert(style);

    // The bottom row shares its width in three: back, and saving the
    // documents or the workbook of the differences.
    PushButton6 = pushButtonAt(this, "PushButton6", "Save Results", 2640, 9720, 2520, 405);
    PushButton8 = pushButtonAt(this, "PushButton8", "< Back", 120, 9720, 2400, 405);
    SaveWorkbookButton = pushButtonAt(this, "SaveWorkbookButton", "Save as Workbook...", 5280, 9720, 2640, 405);
    // The report above and the drawing with its caption below share the
    // height between the report's top and the drawing's bottom.
    PanesSplitter = named(new QSplitter(Qt::Vertical, this), "PanesSplitter");
    placeAt(PanesSplitter, 120, 360, 7800, 8775 - 360);
    PanesSplitter->setChildrenCollapsible(false);
    PanesSplitter->setHandleWidth(px(150));
    // Each pane has a bar to leaf through a document shown in pages.
    auto* reportPart = new QWidget(PanesSplitter);
    WebBrowser2 = named(new QWebEngineView(reportPart), "WebBrowser2");
    ReportPages =
        named(new DocumentPages(context_, WebBrowser2, PagedDocument::Kind::Report, reportPart), "ReportPages");
    auto* reportLayout = new QVBoxLayout(reportPart);
    reportLayout->setContentsMargins(0, 0, 0, 0);
    reportLayout->setSpacing(1);
    reportLayout->addWidget(ReportPages);
    reportLayout->addWidget(WebBrowser2, 1);
    auto* drawingPart = new QWidget(PanesSplitter);
    Label2 = named(new QLabel(QStringLiteral("Visualized Results:"), drawingPart), "Label2");
    WebBrowser1 = named(new DrawingPane(context_, profile_, drawingPart), "WebBrowser1");
    DrawingPages =
        named(new DocumentPages(context_, WebBrowser1, PagedDocument::Kind::Drawing, drawingPart), "DrawingPages");
    WebBrowser1->setPages(DrawingPages);
    WebBrowser2->setPage(new ReportPage(context_, profile_, WebBrowser1, WebBrowser2));
    auto* drawingLayout = new QVBoxLayout(drawingPart);
    drawingLayout->setContentsMargins(0, px(4560 - 4335 - 150), 0, 0);
    drawingLayout->setSpacing(1);
    auto* captionRow = new QHBoxLayout;
    captionRow->setContentsMargins(0, 0, 0, 0);
    captionRow->addWidget(Label2);
    captionRow->addWidget(DrawingPages, 1);
    drawingLayout->addLayout(captionRow);
    drawingLayout->addWidget(WebBrowser1, 1);
    PanesSplitter->addWidget(reportPart);
    PanesSplitter->addWidget(drawingPart);
    WebBrowser2->setMinimumHeight(40);
    WebBrowser1->setMinimumHeight(40);
    PanesSplitter->setSizes({px(3975), PanesSplitter->height() - px(3975) - PanesSplitter->handleWidth()});
    Label3 = named(new QLabel(QStringLiteral("Report Results:"), this), "Label3");
    placeAt(Label3, 120, 120, 1455, 255);
    Label3->resize(std::max(Label3->width(), Label3->sizeHint().width()), Label3->height());
    lblSummary = named(new QLabel(this), "lblSummary");
    lblSummary->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    placeAt(lblSummary, 1680, 120, 6240, 255);
    Frame1 = named(new QGroupBox(QStringLiteral("Save Result(s) To This Folder"), this), "Frame1");
    placeAt(Frame1, 120, 8820, 7800, 795);
    Text1 = named(new QLineEdit(Frame1), "Text1");
    placeAt(Text1, 240, 300, 6660, 345);
    PushButton7 = pushButtonAt(Frame1, "PushButton7", "...", 6960, 300, 600, 345);

    // Larger, the panes take the new room, the folder box widens, and the
    // buttons stay at the bottom sharing the width.
    layout_.add(lblSummary, {0, 1});
    layout_.add(PanesSplitter, {0, 1, 0, 1});
    layout_.add(Frame1, {0, 1, 1, 0});
    layout_.add(Text1, {0, 1});
    layout_.add(PushButton7, {1, 0});
    layout_.add(PushButton8, {0, 1.0 / 3, 1, 0});
    layout_.add(PushButton6, {1.0 / 3, 1.0 / 3, 1, 0});
    layout_.add(SaveWorkbookButton, {2.0 / 3, 1.0 / 3, 1, 0});

    setTabOrder(PushButton6, SaveWorkbookButton);
    setTabOrder(SaveWorkbookButton, PushButton8);
    setTabOrder(PushButton8, WebBrowser1);
    setTabOrder(WebBrowser1, WebBrowser2);
    setTabOrder(WebBrowser2, Text1);
    setTabOrder(Text1, PushButton7);

    connect(PushButton6, &QPushButton::clicked, this, &ResultsWindow::PushButton6_Click);
    connect(PushButton7, &QPushButton::clicked, this, &ResultsWindow::PushButton7_Click);
    connect(PushButton8, &QPushButton::clicked, this, &ResultsWindow::PushButton8_Click);
    connect(SaveWorkbookButton, &QPushButton::clicked, this, &ResultsWindow::SaveWorkbookButton_Click);
    connect(Text1, &QLineEdit::textChanged, this, [](const QString& text) { SaveSetting(setting::kOutputFolder, text); });
    // A split the user chose keeps its proportions as the window grows.
    connect(PanesSplitter, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = PanesSplitter->sizes();
        for (int pane = 0; pane < sizes.size(); ++pane)
            PanesSplitter->setStretchFactor(pane, std::max(1, sizes[pane]));
    });
    for (QWebEngineView* pane : {static_cast<QWebEngineView*>(WebBrowser1), WebBrowser2}) {
        connect(pane, &QWebEngineView::loadFinished, this, [this, pane] {
            if (loadingPanes_ <= 0)
                return; // a reload
            // Neither pane goes back to an earlier run's document.
            pane->history()->clear();
            if (--loadingPanes_ > 0)
                return;
            for (const QString& folder : std::exchange(staleFolders_, {}))
                QDir(folder).removeRecursively();
        });
    }

    // Loading the window.
    SetPlainColors(this);
    restoreGeometry();
    CenterForm(this);
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    setWindowIcon(QApplication::windowIcon());
    useButtonPointer(this);
    Text1->setText(GetSetting(setting::kOutputFolder, DefaultOutputFolder()));
    SaveSetting(setting::kOutputFolder, Text1->text());

    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(2000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &ResultsWindow::Timer1_Timer);
    Timer1->start();
    const ErrorTrap::EventsRun events(context_.reporting);
    QCoreApplication::processEvents();
}

ResultsWindow::~ResultsWindow()
{
    // The pages go before the profile they use.
    delete WebBrowser2;
    delete WebBrowser1;
}

void ResultsWindow::restoreGeometry()
{
    // The size the user left it at, else a first size the screen shows well;
    // never taller or wider than the screen leaves room for.
    QSize wanted = size();
    const QSize room = screen() ? screen()->availableGeometry().size() : QSize();
    if (const auto remembered = numberPair(GetSetting(setting::kResultsWindowSize, {})))
        wanted = QSize(remembered->first, remembered->second);
    else if (room.isValid())
        wanted = firstResultsWindowSize(room);
    if (room.isValid())
        wanted = wanted.boundedTo(room);
    resize(wanted.expandedTo(minimumSize()));
    layout_.apply(size());
    if (const auto split = numberPair(GetSetting(setting::kResultsPanesSplit, {})))
        PanesSplitter->setSizes({split->first, split->second});
    const QList<int> sizes = PanesSplitter->sizes();
    for (int pane = 0; pane < sizes.size(); ++pane)
        PanesSplitter->setStretchFactor(pane, std::max(1, sizes[pane]));
    if (GetSetting(setting::kResultsWindowMaximized, {}) == QLatin1String("1"))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void ResultsWindow::rememberGeometry() const
{
    const bool maximized = isMaximized();
    // A maximised window keeps the size it had before, to go back to.
    const QSize normal = maximized ? normalGeometry().size() : size();
    if (normal.width() > 0 && normal.height() > 0)
        SaveSetting(setting::kResultsWindowSize, numberPairText(normal.width(), normal.height()));
    SaveSetting(setting::kResultsWindowMaximized, maximized ? QStringLiteral("1") : QStringLiteral("0"));
    const QList<int> sizes = PanesSplitter->sizes();
    if (sizes.size() == 2 && sizes[0] > 0 && sizes[1] > 0)
        SaveSetting(setting::kResultsPanesSplit, numberPairText(sizes[0], sizes[1]));
}

void ResultsWindow::loadDocuments(const QString& reportPath, const QString& visualizedPath,
                                  WorkbookWriter writeWorkbook)
{
    if (!kept_) {
        const QString documents = context_.documents.path();
        auto kept = std::make_unique<QTemporaryDir>(QDir(documents).filePath(QStringLiteral("shown-XXXXXX")));
        if (!kept->isValid())
            throw Failure(QStringLiteral("No folder to keep the documents shown can be made in \"%1\": %2")
                              .arg(documents, kept->errorString()));
        kept_ = std::move(kept);
    }
    const QString folder = kept_->filePath(QString::number(++keptRuns_));
    makeDocumentFolder(folder);
    const QString report = QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("report.htm")));
    const QString drawing = QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("visualized.htm")));
    try {
        keepDocument(reportPath, report);
        keepDocument(visualizedPath, drawing);
    } catch (...) {
        QDir(folder).removeRecursively();
        throw;
    }
    if (!shownReport_.isEmpty())
        staleFolders_ << QFileInfo(shownReport_).path();
    shownReport_ = report;
    shownVisualized_ = drawing;
    writeWorkbook_ = std::move(writeWorkbook);
    // A large document is shown a page at a time, its pages written beside
    // the kept copy, which stays whole for saving.
    loadingPanes_ = 2;
    try {
        ReportPages->show(report);
        DrawingPages->show(drawing);
    } catch (...) {
        loadingPanes_ = 0;
        throw;
    }
}

void ResultsWindow::showSummary(const QString& text) { lblSummary->setText(text); }

void ResultsWindow::Timer1_Timer()
{
    // The panes show documents of their own keeping: the published ones go.
    ErrorTrap trap(context_.reporting, "Form3", "Timer1");
    DocumentFolder& documents = context_.documents;
    bool exists = false;
    trap.run(100, [&] { exists = QFileInfo(documents.reportPath()).isFile(); });
    if (exists)
        trap.run(102, [&] { DeleteFileQuietly(documents.reportPath()); });
    exists = false;
    trap.run(104, [&] { exists = QFileInfo(documents.visualizedPath()).isFile(); });
    if (exists)
        trap.run(106, [&] { DeleteFileQuietly(documents.visualizedPath()); });
    trap.run(108, [&] { Timer1->stop(); });
    trap.run(110, [&] { Timer1->setInterval(0); });
}

void ResultsWindow::PushButton6_Click()
{
    ErrorTrap trap(context_.reporting, "Form3", "PushButton6_Click");
    const QString folder = Text1->text();
    bool exists = true;
    trap.run(106, [&] { exists = !folder.isEmpty() && QFileInfo(folder).isDir(); });
    if (!exists) {
        trap.run(108, [&] { context_.reporting.showPlainNotice(QStringLiteral("Output folder does not exist.")); });
        return;
    }
    // The documents the comparison published, as they are, not what the
    // panes show of them now. Both are written first and put in place
    // together, so that a failure leaves the folder's earlier pair as it was.
    const QDir target(folder);
    std::optional<SavedCopy> report, drawing;
    const bool reportWritten = trap.run(110, [&] {
        if (shownReport_.isEmpty())
            throw Failure(QStringLiteral("No comparison has shown its documents yet"));
        report.emplace(shownReport_, QDir::toNativeSeparators(target.filePath(QStringLiteral("report.htm"))));
    });
    const bool drawingWritten = reportWritten && trap.run(112, [&] {
        drawing.emplace(shownVisualized_, QDir::toNativeSeparators(target.filePath(QStringLiteral("visualized.htm"))));
    });
    const bool saved = drawingWritten && trap.run(112, [&] {
        report->commit();
        drawing->commit();
    });
    // Said only when both were saved, naming the folder they went to; a
    // failure has had its report.
    if (saved)
        trap.run(114, [&] {
            const QString where = QDir::toNativeSeparators(QDir::cleanPath(target.absolutePath()));
            context_.reporting.showPlainNotice(
                QStringLiteral("Saved report.htm and visualized.htm in %1.").arg(escapeControls(where)));
        });
}

// The workbook of the differences of the results shown, written under a
// name the user chooses (".xlsx" added when the name has no extension),
// beside it and put in place whole; a run of its own, which closing the
// window cancels, leaving nothing behind. A file that cannot be written is
// the user's to put right: a plain message naming it.
void ResultsWindow::SaveWorkbookButton_Click()
{
    ErrorTrap trap(context_.reporting, "Form3", "SaveWorkbookButton_Click");
    if (!writeWorkbook_) {
        trap.run(100, [&] { throw Failure(QStringLiteral("No comparison has shown its results yet")); });
        return;
    }
    QString chosen;
    trap.run(102, [&] {
        const QString folder = Text1->text();
        const QString suggested =
            QDir(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath())
                .filePath(QStringLiteral("differences.xlsx"));
        chosen = context_.desktop->chooseFileToSave(this, QStringLiteral("Save as Workbook"),
                                                    QStringLiteral("Excel workbooks (*.xlsx)"),
                                                    QDir::toNativeSeparators(suggested));
    });
    if (chosen.isEmpty())
        return;
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".xlsx");
    const WindowRun run(context_);
    if (!run.entered())
        return;
    const RunOutcome outcome(context_);
    const bool written = trap.run(104, [&] {
        const BusyPointer busy;
        WindowRunControl control(context_, nullptr);
        // The writer stays while it writes, whatever the events it lets run do.
        const WorkbookWriter write = writeWorkbook_;
        write(QDir::toNativeSeparators(chosen), control);
    });
    if (written && !outcome.failed(trap))
        trap.run(106, [&] {
            context_.reporting.showPlainNotice(
                QStringLiteral("Saved %1.").arg(escapeControls(QDir::toNativeSeparators(chosen))));
        });
}

void ResultsWindow::PushButton7_Click()
{
    ErrorTrap trap(context_.reporting, "Form3", "PushButton7_Click");
    QString folder;
    trap.run(100, [&] { folder = BrowseForFolder(*context_.desktop, this, QStringLiteral("Please select folder:")); });
    if (folder.isEmpty())
        return;
    if (!folder.endsWith(QDir::separator()))
        trap.run(106, [&] { Text1->setText(folder + QDir::separator()); });
    else
        trap.run(108, [&] { Text1->setText(folder); });
}

void ResultsWindow::PushButton8_Click()
{
    // The area window may open the workbooks again as it is shown.
    const WindowRun run(context_);
    if (!run.entered())
        return;
    ErrorTrap trap(context_.reporting, "Form3", "PushButton8_Click");
    const QString& returnWindow = context_.ReturnWindow;
    if (returnWindow == QLatin1String("Form1"))
        trap.run(102, [&] {
            if (!context_.main)
                throw Failure(QStringLiteral("The main window is gone"));
            context_.main->show();
        });
    else if (returnWindow == QLatin1String("Form2"))
        trap.run(106, [&] {
            if (!context_.area)
                throw Failure(QStringLiteral("The area window is gone"));
            context_.area->show();
        });
    trap.run(108, [&] { hide(); });
}

void ResultsWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    rememberGeometry();
    closeSessionAndEndProgram(context_);
}

void ResultsWindow::hideEvent(QHideEvent* event)
{
    rememberGeometry();
    QWidget::hideEvent(event);
}

void ResultsWindow::resizeEvent(QResizeEvent* event)
{
    layout_.apply(size());
    QWidget::resizeEvent(event);
}

} // namespace duolex
