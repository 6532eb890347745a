// How long the user waits in the results window: from "Start Comparing" on
// two workbooks of CELLS cells in rows of ten (one cell in ten differs;
// 100,000 unless given) until the first rows of both documents are in the
// panes, until both panes have finished loading, and until a report link has
// brought the drawing to its cell (the first link, and the report's last);
// then how long "Save Results" takes, against reading the panes' markup back
// from the browser, and "Save as Workbook...", which writes the workbook of
// the differences only then. The peak memory is that of all the program's processes
// together (the browser's included), sampled as it runs. Runs offscreen
// unless a display is given.
//   build/bench/results_window_benchmark [CELLS [runs]]
#include "app/app_context.h"
#include "app/desktop_services.h"
#include "app/document_pages.h"
#include "app/drawing_pane.h"
#include "app/main_window.h"
#include "app/results_window.h"
#include "app/results_window_host.h"
#include "app/settings_store.h"
#include "bench_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <array>
#include <atomic>
#include <cstdio>
#include <limits>
#include <map>
#include <thread>
#include <unistd.h>

namespace duolex {
namespace {

// A control of a window by its name, as the window names it where it makes it.
template <typename Control>
Control* control(const QObject* window, const char* name)
{
    return window->findChild<Control*>(QLatin1String(name));
}

// The two panes of the results window: the report's, then the drawing's.
std::array<QWebEngineView*, 2> panesOf(const QObject* results)
{
    return {control<QWebEngineView>(results, "WebBrowser2"), control<QWebEngineView>(results, "WebBrowser1")};
}

// The resident memory of this process and all its descendants together, in MB.
double treeMemoryMb()
{
    std::multimap<int, int> children;
    std::map<int, long> resident; // pages
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 22)
            continue;
        children.emplace(fields[1].toInt(), pid);
        resident[pid] = fields[21].toLong(); // rss, in pages
    }
    long pages = 0;
    std::vector<int> todo{int(getpid())};
    while (!todo.empty()) {
        const int pid = todo.back();
        todo.pop_back();
        pages += resident[pid];
        const auto [first, last] = children.equal_range(pid);
        for (auto it = first; it != last; ++it)
            todo.push_back(it->second);
    }
    return double(pages) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

// Samples the memory of all the program's processes every 50 ms and keeps the peak.
class TreeMemoryPeak {
public:
    TreeMemoryPeak()
        : sampler_([this] {
              while (!stop_) {
                  const double now = treeMemoryMb();
                  if (now > peak_)
                      peak_ = now;
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          })
    {
    }
    ~TreeMemoryPeak()
    {
        stop_ = true;
        sampler_.join();
    }
    double peak() const { return peak_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<double> peak_{0};
    std::thread sampler_;
};

class SilentNotifier final : public Notifier {
public:
    void show(const Notice& notice) override { std::fprintf(stderr, "notice: %s\n", qPrintable(notice.text)); }
};

// True once the pane's document holds at least one table cell.
bool showsRows(QWebEngineView* pane, bool& asked, bool& answer)
{
    if (answer)
        return true;
    if (!asked) {
        asked = true;
        // The last run's document is marked, so that it does not count.
        pane->page()->runJavaScript(QStringLiteral("!window.duolexShown && document.getElementsByTagName('td').length > 0"),
                                    [&](const QVariant& result) {
                                        answer = result.toBool();
                                        asked = false;
                                    });
    }
    return answer;
}

void measureOnce(MainWindow& main, ResultsWindowHost& host)
{
    if (host.made()) {
        ResultsWindow* shown = host.window();
        for (QWebEngineView* pane : panesOf(shown)) {
            bool marked = false;
            pane->page()->runJavaScript(QStringLiteral("window.duolexShown = true"), [&](const QVariant&) { marked = true; });
            while (!marked)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    QElapsedTimer clock;
    clock.start();
    control<QPushButton>(&main, "PushButton5")->click(); // compares, publishes and starts loading both panes
    const double compared = clock.elapsed() / 1000.0;
    ResultsWindow* results = host.window();
    auto* reportPane = control<QWebEngineView>(results, "WebBrowser2");
    auto* drawingPane = control<DrawingPane>(results, "WebBrowser1");
    bool askedReport = false, askedDrawing = false, reportRows = false, drawingRows = false;
    double firstRows = -1, reportFirst = -1, drawingFirst = -1;
    while (results->loading() || firstRows < 0) {
        const bool report = showsRows(reportPane, askedReport, reportRows);
        const bool drawing = showsRows(drawingPane, askedDrawing, drawingRows);
        if (report && reportFirst < 0)
            reportFirst = clock.elapsed() / 1000.0;
        if (drawing && drawingFirst < 0)
            drawingFirst = clock.elapsed() / 1000.0;
        if (report && drawing && firstRows < 0)
            firstRows = clock.elapsed() / 1000.0;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    const double loaded = clock.elapsed() / 1000.0;
    std::printf("compared and published %.2f s, first rows of both documents %.2f s (report %.2f s, drawing %.2f s), "
                "both panes loaded %.2f s\n",
                compared, firstRows, reportFirst, drawingFirst, loaded);
    std::fflush(stdout);
    // A report link, the first and then the last of the report pane's
    // document: from the click until the drawing shows its cell framed.
    for (const char* which : {"first", "last"}) {
        // The report's last link: on its last page when it is shown in pages.
        DocumentPages* reportPages = control<DocumentPages>(results, "ReportPages");
        if (QLatin1String(which) == QLatin1String("last") && reportPages->paged()) {
            QElapsedTimer pageClock;
            pageClock.start();
            bool loaded = false;
            const QMetaObject::Connection loading =
                QObject::connect(reportPane, &QWebEngineView::loadFinished, [&] { loaded = true; });
            reportPages->goToPage(reportPages->pageCount() - 1);
            while (!loaded)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QObject::disconnect(loading);
            std::printf("report's last page (%d of %d) shown %.3f s\n", reportPages->page() + 1, reportPages->pageCount(),
                        pageClock.elapsed() / 1000.0);
        }
        const QString pick = QLatin1String(which) == QLatin1String("first")
                                 ? QStringLiteral("0")
                                 : QStringLiteral("document.querySelectorAll('a[target=Visualized]').length-1");
        int reached = -1; // -1 not yet, 0 not found, 1 found
        const QMetaObject::Connection reaching = QObject::connect(
            drawingPane, &DrawingPane::anchorReached, [&](const QString&, bool found) { reached = found; });
        QElapsedTimer linkClock;
        linkClock.start();
        bool clicked = false;
        QString anchor;
        reportPane->page()->runJavaScript(
            QStringLiteral("(function(){var l=document.querySelectorAll('a[target=Visualized]');var a=l[%1];"
                           "if(!a)return '';a.scrollIntoView();a.click();return a.textContent;})()")
                .arg(pick),
            [&](const QVariant& text) {
                anchor = text.toString();
                clicked = true;
            });
        while (!clicked || (!anchor.isEmpty() && reached < 0 && linkClock.elapsed() < 60000))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (anchor.isEmpty()) {
            QObject::disconnect(reaching);
            std::printf("no report link\n");
            break;
        }
        std::printf("%s report link (%s) to its cell framed %.3f s%s\n", which, qPrintable(anchor),
                    linkClock.elapsed() / 1000.0,
                    reached < 0 ? " (not reached)" : reached ? "" : " (not found)");
        std::fflush(stdout);
        QObject::disconnect(reaching);
    }
    control<QPushButton>(results, "PushButton8")->click(); // back to the main window for the next run
}

} // namespace
} // namespace duolex

int main(int argc, char** argv)
{
    using namespace duolex;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    SilentNotifier notices;
    AppContext context;
    context.reporting.setNotifier(&notices);

    const int cells = argc > 1 ? std::max(10, atoi(argv[1])) : 100000;
    const int rows = cells / 10;
    std::printf("%d rows x 10 columns\n", rows);
    TreeMemoryPeak memory;
    const QString a = bench::generatedXlsx(QStringLiteral("results-%1-a.xlsx").arg(rows), rows, 10);
    const QString b = bench::generatedXlsx(QStringLiteral("results-%1-b.xlsx").arg(rows), rows, 10, 10);
    ResultsWindowHost host(context);
    MainWindow main(context);
    control<QLineEdit>(&main, "Text1")->setText(a);
    control<QLineEdit>(&main, "Text2")->setText(b);
    main.show();
    // A style to try on both panes: DUOLEX_BENCH_STYLE='table{table-layout:fixed}'
    const QString style = qEnvironmentVariable("DUOLEX_BENCH_STYLE");
    if (!style.isEmpty()) {
        QWebEngineScript script;
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setSourceCode(QStringLiteral("(function(){var s=new CSSStyleSheet();s.replaceSync(%1);"
                                            "document.adoptedStyleSheets=[s];})()")
                                 .arg(QLatin1Char('"') + style + QLatin1Char('"')));
        for (QWebEngineView* pane : panesOf(host.window()))
            pane->page()->scripts().insert(script);
        std::printf("style tried: %s\n", qPrintable(style));
    }
    // DUOLEX_BENCH_PLAIN=1: the panes without their own style (the browser's
    // serif font and headings), to weigh what the style costs.
    if (qEnvironmentVariableIsSet("DUOLEX_BENCH_PLAIN")) {
        QWebEngineScriptCollection* scripts = panesOf(host.window())[1]->page()->profile()->scripts();
        for (const QWebEngineScript& script : scripts->find(QStringLiteral("duolex-pane-style")))
            scripts->remove(script);
        std::printf("panes without their style\n");
    }
    // DUOLEX_BENCH_WARM=1: the browser started before the first comparison.
    if (qEnvironmentVariableIsSet("DUOLEX_BENCH_WARM")) {
        // =2: on the panes' own profile, as the results window would.
        QWebEngineProfile* profile = qEnvironmentVariable("DUOLEX_BENCH_WARM") == QLatin1String("2")
                                         ? panesOf(host.window())[1]->page()->profile()
                                         : QWebEngineProfile::defaultProfile();
        auto* page = new QWebEnginePage(profile, &application);
        bool loaded = false;
        QObject::connect(page, &QWebEnginePage::loadFinished, [&] { loaded = true; });
        page->load(QUrl(QStringLiteral("about:blank")));
        while (!loaded)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // DUOLEX_BENCH_PAGING=threshold,pageBytes: other paging sizes (a
    // threshold of 0 turns paging off, to measure the panes as they were).
    if (qEnvironmentVariableIsSet("DUOLEX_BENCH_PAGING")) {
        const QStringList sizes = qEnvironmentVariable("DUOLEX_BENCH_PAGING").split(QLatin1Char(','));
        PagingSizes& paging = context.paging;
        paging.threshold = sizes.value(0).toLongLong() > 0 ? sizes.value(0).toLongLong() : std::numeric_limits<qint64>::max();
        if (sizes.size() > 1)
            paging.pageBytes = sizes.value(1).toLongLong();
    }
    std::printf("paging above %lld bytes, pages of %lld bytes\n", static_cast<long long>(context.paging.threshold),
                static_cast<long long>(context.paging.pageBytes));
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    for (int run = 0; run < runs; ++run)
        measureOnce(main, host);

    // Saving copies the documents the run published; reading what the panes
    // show back from the browser (as saving once did) for comparison.
    ResultsWindow* results = host.window();
    QTemporaryDir saved;
    control<QLineEdit>(results, "Text1")->setText(saved.path());
    QElapsedTimer clock;
    clock.start();
    control<QPushButton>(results, "PushButton6")->click();
    const double saving = clock.elapsed() / 1000.0;
    clock.restart();
    qsizetype serialized = 0;
    for (QWebEngineView* pane : panesOf(results)) {
        bool answered = false;
        pane->page()->runJavaScript(QStringLiteral("document.documentElement.innerHTML"), [&](const QVariant& markup) {
            serialized += markup.toString().size();
            answered = true;
        });
        while (!answered)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double reading = clock.elapsed() / 1000.0;
    const qint64 bytes = QFileInfo(QDir(saved.path()).filePath(QStringLiteral("report.htm"))).size() +
                         QFileInfo(QDir(saved.path()).filePath(QStringLiteral("visualized.htm"))).size();
    std::printf("saving both documents (%.1f MB) %.3f s; reading the panes' markup back (%.1f M characters) %.3f s\n",
                bytes / 1e6, saving, serialized / 1e6, reading);

    // "Save as Workbook...": the shown run's differences written as a workbook, on request.
    struct SavingDesktop final : DesktopServices {
        QString path;
        QString chooseFileToSave(QWidget*, const QString&, const QString&, const QString&) override { return path; }
    } desktop;
    desktop.path = QDir(saved.path()).filePath(QStringLiteral("differences.xlsx"));
    DesktopServices* const before = context.desktop;
    context.desktop = &desktop;
    clock.restart();
    control<QPushButton>(results, "SaveWorkbookButton")->click();
    const double workbook = clock.elapsed() / 1000.0;
    context.desktop = before;
    std::printf("Save as Workbook (%.1f MB) %.3f s\n", QFileInfo(desktop.path).size() / 1e6, workbook);
    std::printf("peak memory: this process %.0f MB, all the program's processes together %.0f MB\n",
                bench::peakMemoryMb(), memory.peak());
    return 0;
}
