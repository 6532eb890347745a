// How long the user waits in the results window: from "Start Comparing" on
// two workbooks of 10,000 x 10 cells (one cell in ten differs) until the
// first rows of both documents are in the panes, and until both panes have
// finished loading. Runs offscreen unless a display is given.
//   build/bench/results_window_benchmark [runs]
#include "app/drawing_pane.h"
#include "app/main_window.h"
#include "app/results_window.h"
#include "app/results_window_host.h"
#include "app/settings_store.h"
#include "bench_support.h"
#include "common/notifier.h"

#include <QApplication>
#include <QElapsedTimer>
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
#include <cstdio>

namespace duolex {
namespace {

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
        for (QWebEngineView* pane : {static_cast<QWebEngineView*>(shown->WebBrowser1), shown->WebBrowser2}) {
            bool marked = false;
            pane->page()->runJavaScript(QStringLiteral("window.duolexShown = true"), [&](const QVariant&) { marked = true; });
            while (!marked)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    QElapsedTimer clock;
    clock.start();
    main.PushButton5->click(); // compares, publishes and starts loading both panes
    const double compared = clock.elapsed() / 1000.0;
    ResultsWindow* results = host.window();
    bool askedReport = false, askedDrawing = false, reportRows = false, drawingRows = false;
    double firstRows = -1, reportFirst = -1, drawingFirst = -1;
    while (results->loading() || firstRows < 0) {
        const bool report = showsRows(results->WebBrowser2, askedReport, reportRows);
        const bool drawing = showsRows(results->WebBrowser1, askedDrawing, drawingRows);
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
    results->PushButton8->click(); // back to the main window for the next run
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
    setNotifier(&notices);

    const QString a = bench::generatedXlsx(QStringLiteral("results-100k-a.xlsx"), 10000, 10);
    const QString b = bench::generatedXlsx(QStringLiteral("results-100k-b.xlsx"), 10000, 10, 10);
    ResultsWindowHost host;
    MainWindow main;
    main.Text1->setText(a);
    main.Text2->setText(b);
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
        for (QWebEngineView* pane : {static_cast<QWebEngineView*>(host.window()->WebBrowser1), host.window()->WebBrowser2})
            pane->page()->scripts().insert(script);
        std::printf("style tried: %s\n", qPrintable(style));
    }
    // DUOLEX_BENCH_WARM=1: the browser started before the first comparison.
    if (qEnvironmentVariableIsSet("DUOLEX_BENCH_WARM")) {
        // =2: on the panes' own profile, as the results window would.
        QWebEngineProfile* profile = qEnvironmentVariable("DUOLEX_BENCH_WARM") == QLatin1String("2")
                                         ? host.window()->WebBrowser1->page()->profile()
                                         : QWebEngineProfile::defaultProfile();
        auto* page = new QWebEnginePage(profile, &application);
        bool loaded = false;
        QObject::connect(page, &QWebEnginePage::loadFinished, [&] { loaded = true; });
        page->load(QUrl(QStringLiteral("about:blank")));
        while (!loaded)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    for (int run = 0; run < runs; ++run)
        measureOnce(main, host);
    std::printf("peak memory %.0f MB (browser processes not counted)\n", bench::peakMemoryMb());
    return 0;
}
