#include "app/app_windows.h"

#include "app/results_window_host.h"
#include "app/window_run.h"
#include "common/failure.h"
#include "spreadsheet/spreadsheet_session.h"

#include <QCoreApplication>

namespace duolex {

AppWindows& appWindows()
{
    static AppWindows windows{nullptr, nullptr, nullptr, QString(), {}, [] { QCoreApplication::exit(0); }};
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
    // During a run its work holds the session: the run is cancelled at its
    // next event pump, and this comes back once it has unwound.
    if (WindowRun::going()) {
        WindowRun::cancelAndEndProgram();
        return;
    }
    closeSessionQuietly(appWindows().session);
    if (appWindows().endProgram)
        appWindows().endProgram();
}

} // namespace duolex
