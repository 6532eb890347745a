#include "app/window_run_feedback.h"

#include <QApplication>
#include <QProgressBar>

namespace duolex {

WindowRunFeedback::~WindowRunFeedback() { restorePointer(); }

void WindowRunFeedback::showBusyPointer()
{
    // Asked for once per cell: only the first call changes anything.
    if (busy_)
        return;
    busy_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void WindowRunFeedback::restorePointer()
{
    if (!busy_)
        return;
    busy_ = false;
    QApplication::restoreOverrideCursor();
}

void WindowRunFeedback::setProgressMaximum(int maximum) { progressBar_->setMaximum(maximum); }

void WindowRunFeedback::setProgressValue(int value)
{
    if (value <= progressBar_->maximum())
        progressBar_->setValue(value);
}

} // namespace duolex
