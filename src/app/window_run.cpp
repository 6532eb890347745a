/*
 * Keeps one window run at a time. A WindowRun made on an idle AppContext marks the run as going
 * and clears its flags. It also installs an application-wide filter that holds back user input
 * outside the active modal window. Its destructor removes the filter and resets the flags; if a
 * close asked for it meanwhile, it then closes the session and ends the program. RunOutcome
 * records the reporting failure count when it is made, so later checks can tell whether the run
 * added failures.
 */
#include "app/window_run.h"

#include "app/app_context.h"
#include "spreadsheet/spreadsheet_session.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace duolex {
namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Holds back the user's input to every window but a modal one (a message
// box the run shows) while a run goes on.
class InputHold final : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // Events other than user input, such as paints and timers, always pass, so the windows
        // keep repainting during a run.
        if (!isUserInput(event->type()))
            return false;
        const QWidget* modal = QApplication::activeModalWidget();
        // With no modal window up, all user input is swallowed.
        if (!modal)
            return true;
        // Input passes only when it goes to the modal window or one of its children. Input sent to
        // a native window passes when that window is the modal window's handle.
        if (const auto* widget = qobject_cast<const QWidget*>(receiver))
            return widget->window() != modal;
        if (const auto* window = qobject_cast<const QWindow*>(receiver))
            return window != modal->windowHandle();
        return true;
    }
};

} // namespace

WindowRun::WindowRun(AppContext& context) : context_(context), entered_(!context.run.going_)
{
    // A nested WindowRun on the same context leaves every flag, and the filter, to the outer one.
    if (!entered_)
        return;
    RunState& run = context_.run;
    run.going_ = true;
    run.cancelled_ = false;
    run.endProgram_ = false;
    // Without an application object no filter is installed, so input is not held back.
    if (QCoreApplication::instance()) {
        run.hold_ = std::make_unique<InputHold>();
        QCoreApplication::instance()->installEventFilter(run.hold_.get());
    }
}

WindowRun::~WindowRun()
{
    if (!entered_)
        return;
    RunState& run = context_.run;
    run.hold_.reset(); // removes the filter
    // The flag is copied before the reset, so the program is ended only once the run state is idle
    // again.
    const bool endProgram = run.endProgram_;
    run.going_ = run.cancelled_ = run.endProgram_ = false;
    if (endProgram)
        closeSessionAndEndProgram(context_);
}

void RunState::cancelAndEndProgram()
{
    // Outside a run this sets nothing.
    if (!going_)
        return;
    cancelled_ = true;
    endProgram_ = true;
}

RunOutcome::RunOutcome(const AppContext& context)
    : context_(context), failuresBefore_(context.reporting.failuresCounted())
{
}

bool RunOutcome::openFailed(const ErrorTrap& handler, const SpreadsheetSession& session) const
{
    return handler.ended() || context_.run.cancelled() || !session.isOpen();
}

bool RunOutcome::failed(const ErrorTrap& handler) const
{
    // Any failure counted since construction makes the run count as failed, even one already
    // reported.
    return handler.ended() || context_.run.cancelled() || context_.reporting.failuresCounted() != failuresBefore_;
}

} // namespace duolex
