#include "app/window_run_control.h"

#include "app/app_context.h"
#include "common/error_trap.h"

#include <QApplication>
#include <QProgressBar>
#include <limits>

namespace duolex {

void WindowRunControl::progress(std::uint64_t done, std::uint64_t total)
{
    // The bar counts in ints: a longer run is shown in proportion.
    const std::uint64_t scale = total / std::numeric_limits<int>::max() + 1;
    if (total > 0 && progressBar_ && progressBar_->maximum() != int(total / scale))
        progressBar_->setMaximum(int(total / scale));
    // Pending events run before the bar moves on; more often than the screen
    // refreshes buys nothing and costs a pass through the event loop.
    if (QCoreApplication::instance() && !(sinceEvents_.isValid() && sinceEvents_.elapsed() < 15)) {
        {
            const ErrorTrap::EventsRun events(context_.reporting);
            QCoreApplication::processEvents();
        }
        sinceEvents_.start();
        if (context_.run.cancelled())
            throw RunCancelled();
    }
    if (total > 0 && progressBar_)
        progressBar_->setValue(int(std::min(done, total) / scale));
}

BusyPointer::BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }

BusyPointer::~BusyPointer() { QApplication::restoreOverrideCursor(); }

} // namespace duolex
