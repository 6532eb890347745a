// Duolex: compares two spreadsheet workbooks and shows where they differ.
#include "app/main_window.h"
#include "app/message_box_notifier.h"
#include "app/results_window_host.h"
#include "area/area_window.h"
#include "area/spreadsheet_windows.h"

#include <QApplication>
#include <QByteArray>
#include <QIcon>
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

    duolex::MessageBoxNotifier notices;
    duolex::setNotifier(&notices);
    duolex::ResultsWindowHost results;
    duolex::SpreadsheetWindows spreadsheetWindows;
    duolex::MainWindow window;
    duolex::AreaWindow area; // loads when first shown
    window.Form_Load();
    return application.exec();
}
