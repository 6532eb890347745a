#include "app/app_context.h"

#include "app/desktop_services.h"
#include "app/results_window_host.h"
#include "app/splash_window.h"
#include "common/failure.h"

#include <QCoreApplication>

namespace duolex {

AppContext::AppContext() : desktop(&DesktopServices::real()), endProgram([] { QCoreApplication::exit(0); }) {}

AppContext::~AppContext() = default;

ComparisonSink& resultsWindowListeners(AppContext& context, const ComparedWorkbooks& books)
{
    if (!context.results)
        throw Failure(QStringLiteral("The results window is gone"));
    return context.results->listenersOfNewRun(books);
}

void forgetShownRun(AppContext& context)
{
    if (context.results)
        context.results->forgetRun();
}

void closeSessionAndEndProgram(AppContext& context)
{
    // During a run its work holds the session: the run is cancelled at its
    // next event pump, and this comes back once it has unwound.
    if (context.run.going()) {
        context.run.cancelAndEndProgram();
        return;
    }
    closeSessionQuietly(context.session);
    if (context.endProgram)
        context.endProgram();
}

} // namespace duolex
