/*
 * Implements the feedback shown while a window's run goes on. WindowRunFeedback sets and restores
 * the override pointer itself and writes to its own progress bar. ProgressOnBar installs itself as
 * the current feedback while it lives. It sends only progress calls to its bar, passes the rest to
 * the feedback it replaced, and puts that feedback back when destroyed.
 */
#include "app/window_run_feedback.h"

#include "app/window_run.h"
#include "common/error_trap.h"

#include <QApplication>
#include <QProgressBar>

namespace duolex {

// Restoring here balances a busy pointer left set by a run that threw.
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
    // Cleared before restoring, so a second call does not pop a pointer set by someone else.
    busy_ = false;
    QApplication::restoreOverrideCursor();
}

namespace {

void setMaximumOf(QProgressBar* bar, int maximum) { bar->setMaximum(maximum); }

void setValueOf(QProgressBar* bar, int value)
{
    // A value above the maximum is dropped, not clamped, so the bar keeps its last value.
    if (value <= bar->maximum())
        bar->setValue(value);
}

} // namespace

void WindowRunFeedback::setProgressMaximum(int maximum) { setMaximumOf(progressBar_, maximum); }
void WindowRunFeedback::setProgressValue(int value) { setValueOf(progressBar_, value); }

// previous_ is read before setRunFeedback replaces the current feedback with this one.
ProgressOnBar::ProgressOnBar(QProgressBar* progressBar) : progressBar_(progressBar), previous_(runFeedback())
{
    setRunFeedback(this);
}

ProgressOnBar::~ProgressOnBar() { setRunFeedback(&previous_); }

void ProgressOnBar::setProgressMaximum(int maximum) { setMaximumOf(progressBar_, maximum); }
void ProgressOnBar::setProgressValue(int value) { setValueOf(progressBar_, value); }

void WindowRunFeedback::letEventsRun()
{
    RunFeedback::letEventsRun();
    if (WindowRun::cancelled())
        throw RunCancelled();
}

} // namespace duolex
