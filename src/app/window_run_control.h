#pragma once

#include "common/run_control.h"

#include <QElapsedTimer>

class QProgressBar;

namespace duolex {

struct AppContext;

// The control of a run started from a window: its progress on the progress
// bar of the window that started it, the windows repainting as it goes
// (pending events let run, no more often than the screen refreshes), and
// the run ended there (RunCancelled) once the user closed a window
// (WindowRun).
class WindowRunControl final : public RunControl {
public:
    WindowRunControl(AppContext& context, QProgressBar* progressBar) : context_(context), progressBar_(progressBar) {}

    void progress(std::uint64_t done, std::uint64_t total) override;

private:
    AppContext& context_;
    QProgressBar* progressBar_;
    QElapsedTimer sinceEvents_;
};

// The hourglass over every window of the program while it lives.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace duolex
