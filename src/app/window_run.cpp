#include "app/window_run.h"

#include "app/app_windows.h"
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
        if (!isUserInput(event->type()))
            return false;
        const QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return true;
        if (const auto* widget = qobject_cast<const QWidget*>(receiver))
            return widget->window() != modal;
        if (const auto* window = qobject_cast<const QWindow*>(receiver))
            return window != modal->windowHandle();
        return true;
    }
};

struct RunState {
    bool going = false;
    bool cancelled = false;
    bool endProgram = false;
    InputHold* hold = nullptr;
};

RunState& state()
{
    static RunState run;
    return run;
}

} // namespace

WindowRun::WindowRun() : entered_(!state().going)
{
    if (!entered_)
        return;
    RunState& run = state();
    run = RunState{};
    run.going = true;
    if (QCoreApplication::instance()) {
        run.hold = new InputHold;
        QCoreApplication::instance()->installEventFilter(run.hold);
    }
}

WindowRun::~WindowRun()
{
    if (!entered_)
        return;
    RunState& run = state();
    delete run.hold; // removes the filter
    const bool endProgram = run.endProgram;
    run = RunState{};
    if (endProgram)
        closeSessionAndEndProgram();
}

bool WindowRun::going() { return state().going; }
bool WindowRun::cancelled() { return state().cancelled; }

void WindowRun::cancelAndEndProgram()
{
    RunState& run = state();
    if (!run.going)
        return;
    run.cancelled = true;
    run.endProgram = true;
}

RunOutcome::RunOutcome() : failuresBefore_(ErrorTrap::failuresCounted()) {}

bool RunOutcome::openFailed(const ErrorTrap& handler, const SpreadsheetSession& session) const
{
    return handler.ended() || WindowRun::cancelled() || !session.isOpen();
}

bool RunOutcome::failed(const ErrorTrap& handler) const
{
    return handler.ended() || WindowRun::cancelled() || ErrorTrap::failuresCounted() != failuresBefore_;
}

} // namespace duolex
