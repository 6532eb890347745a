#include "common/run_feedback.h"

#include "common/error_trap.h"
#include "common/process_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace duolex {
namespace {

RunFeedback defaultFeedback;

} // namespace

void RunFeedback::letEventsRun()
{
    // Comparisons let events run once per row; more often than the screen
    // refreshes buys nothing and costs a pass through the event loop each time.
    static QElapsedTimer sinceLast;
    if (!QCoreApplication::instance() || (sinceLast.isValid() && sinceLast.elapsed() < 15))
        return;
    const ErrorTrap::EventsRun events;
    QCoreApplication::processEvents();
    sinceLast.start();
}

RunFeedback& runFeedback()
{
    RunFeedback* installed = processState().runFeedback;
    return installed ? *installed : defaultFeedback;
}

void setRunFeedback(RunFeedback* feedback) { processState().runFeedback = feedback; }

} // namespace duolex
