#include "app/app_windows.h"

#include "app/results_window_host.h"
#include "common/failure.h"
#include "spreadsheet/spreadsheet_session.h"

#include <QCoreApplication>

namespace duolex {

AppWindows& appWindows()
{
    static AppWindows windows{nullptr, nullptr, nullptr, QString(), [] { QCoreApplication::exit(0); }};
    return windows;
}

ComparisonSink& resultsWindowListeners()
{
    if (!appWindows().results)
        throw Failure(QStringLiteral("The results window is gone"));
    return appWindows().results->listenersOfNewRun();
}

void closeSessionAndEndProgram()
{
    if (spreadsheetSession().App1) {
        try {
            closeExcelFiles();
        } catch (...) {
            // Closing never fails the window's closing; only memory is held.
        }
    }
    if (appWindows().endProgram)
        appWindows().endProgram();
}

} // namespace duolex
