#pragma once

namespace duolex {

// What a long run shows the user while it works: the busy pointer, a
// progress bar, and windows that repaint because pending events get to run.
// The main window provides it; headless runs keep the default, which only lets
// events run when there is an event loop.
class RunFeedback {
public:
    virtual ~RunFeedback() = default;
    virtual void showBusyPointer() {}
    virtual void restorePointer() {}
    virtual void setProgressMaximum(int maximum) {}
    virtual void setProgressValue(int value) {}
    virtual void letEventsRun();
};

RunFeedback& runFeedback();
// Installs `feedback` (not owned); nullptr restores the default.
void setRunFeedback(RunFeedback* feedback);

// Lets pending window events run once.
inline void letPendingEventsRun() { runFeedback().letEventsRun(); }

} // namespace duolex
