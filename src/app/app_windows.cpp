#include "app/app_windows.h"

#include "app/window_run.h"

#include <QCoreApplication>

namespace duolex {

AppWindows& appWindows()
{
    static AppWindows windows{nullptr, nullptr, nullptr, QString(), [] { QCoreApplication::exit(0); }};
    return windows;
}

void closeSessionAndEndProgram()
{
    // During a run its work holds the session: the run is cancelled at its
    // next event pump, and this comes back once it has unwound.
    if (WindowRun::going()) {
        WindowRun::cancelAndEndProgram();
        return;
    }
    closeSessionQuietly();
    if (appWindows().endProgram)
        appWindows().endProgram();
}

} // namespace duolex
