#pragma once

#include "common/run_feedback.h"

class QProgressBar;

namespace duolex {

// The feedback of a run started from a window: the hourglass over every
// window of the program, the progress bar of the window that started it, and
// pending window events let run so that the windows repaint. A run that the
// user cancelled by closing a window ends at the event pump (RunCancelled).
class WindowRunFeedback final : public RunFeedback {
public:
    explicit WindowRunFeedback(QProgressBar* progressBar) : progressBar_(progressBar) {}
    ~WindowRunFeedback() override;

    void showBusyPointer() override;
    void restorePointer() override;
    void setProgressMaximum(int maximum) override;
    void setProgressValue(int value) override;
    void letEventsRun() override;

    bool busy() const { return busy_; }

private:
    QProgressBar* progressBar_;
    bool busy_ = false;
};

// While it lives, runs show their progress on `progressBar` (that of a window
// other than the main one, which started the run); pointer and event pumps
// stay with the feedback installed before.
class ProgressOnBar final : public RunFeedback {
public:
    explicit ProgressOnBar(QProgressBar* progressBar);
    ~ProgressOnBar() override;
    ProgressOnBar(const ProgressOnBar&) = delete;
    ProgressOnBar& operator=(const ProgressOnBar&) = delete;

    void showBusyPointer() override { previous_.showBusyPointer(); }
    void restorePointer() override { previous_.restorePointer(); }
    void setProgressMaximum(int maximum) override;
    void setProgressValue(int value) override;
    void letEventsRun() override { previous_.letEventsRun(); }

private:
    QProgressBar* progressBar_;
    RunFeedback& previous_;
};

} // namespace duolex
