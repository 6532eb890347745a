// Duolex: compares two spreadsheet workbooks and shows where they differ.
#include "app/app_context.h"
#include "app/main_window.h"
#include "app/message_box_notifier.h"
#include "app/results_window_host.h"
#include "app/start_arguments.h"
#include "area/area_window.h"
#include "area/spreadsheet_windows.h"
#include "common/program_folder.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QIcon>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A file size limit makes a write fail with its reason instead of ending
    // the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // The browser panes' sandbox cannot run as root; without a GPU the panes
    // draw in software.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QStringList raw;
    for (int at = 0; at < argc; ++at)
        raw << QFile::decodeName(argv[at]);
    const auto printUsage = [] {
        const QString samples = duolex::programFile(QStringLiteral("Samples"));
        std::printf("%s", duolex::startUsage(samples).toLocal8Bit().constData());
    };
    if (duolex::parseStartArguments(raw).help) {
        // Without a display: the program's own folder is all it needs.
        const QCoreApplication core(argc, argv);
        printUsage();
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "duolex: no display to show its windows on (DISPLAY is not set). Start it in a desktop "
                             "session, or under xvfb-run; build/bin/duolex-diff compares without windows.\n");
        return 2;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Duolex"));
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/duolex/duolex.png")));
    QApplication::setQuitOnLastWindowClosed(false);

    // What the program keeps while it runs, given to every window; its
    // messages are message boxes.
    duolex::MessageBoxNotifier notices;
    duolex::AppContext context;
    context.reporting.setNotifier(&notices);
    // Read again now that Qt has taken its own options (-style, ...) out.
    QStringList arguments;
    for (int at = 0; at < argc; ++at)
        arguments << QFile::decodeName(argv[at]);
    const duolex::StartArguments start = duolex::parseStartArguments(arguments);
    if (start.help) { // behind one of Qt's own options
        printUsage();
        return 0;
    }
    if (!start.problem.isEmpty()) {
        // Started from a file manager, the terminal may be nowhere to be seen.
        std::fprintf(stderr, "duolex: %s\n", start.problem.toLocal8Bit().constData());
        context.reporting.showPlainNotice(start.problem);
        return 2;
    }
    duolex::ResultsWindowHost results(context);
    duolex::SpreadsheetWindows spreadsheetWindows(context);
    duolex::MainWindow window(context);
    duolex::AreaWindow area(context); // loads when first shown
    window.Form_Load(4, start);
    return application.exec();
}
