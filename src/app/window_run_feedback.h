#pragma once

#include "common/run_feedback.h"

class QProgressBar;

namespace duolex {

// The feedback of a run started from a window: the hourglass over every
// window of the program, the main window's progress bar, and pending window
// events let run so that the windows repaint.
class WindowRunFeedback final : public RunFeedback {
public:
    explicit WindowRunFeedback(QProgressBar* progressBar) : progressBar_(progressBar) {}
    ~WindowRunFeedback() override;

    void showBusyPointer() override;
    void restorePointer() override;
    void setProgressMaximum(int maximum) override;
    void setProgressValue(int value) override;

    bool busy() const { return busy_; }

private:
    QProgressBar* progressBar_;
    bool busy_ = false;
};

} // namespace duolex
