#pragma once

#include "common/error_trap.h"

#include <QObject>
#include <memory>

namespace duolex {

struct AppContext;
struct SpreadsheetSession;

// What the windows' program knows of the run going on (AppContext::run).
class RunState {
public:
    bool going() const { return going_; }
    // True once a window was closed during the run.
    bool cancelled() const { return cancelled_; }
    // Closing a window during a run: the run is cancelled and the program
    // ends once it has unwound.
    void cancelAndEndProgram();

private:
    friend class WindowRun;
    bool going_ = false;
    bool cancelled_ = false;
    bool endProgram_ = false;
    std::unique_ptr<QObject> hold_; // holds back the user's input while the run goes on
};

// One piece of work started from a window that lets window events run while
// it goes on (a comparison, opening the workbooks): one at a time in the
// whole program. While it lasts the user's input to the windows is held back,
// message boxes excepted, so that no button starts a second run or changes
// what the first one works on. Closing a window meanwhile cancels the run at
// its next event pump (RunCancelled), and once the run has unwound the
// session is closed and the program ends.
//
//     const WindowRun run(context);
//     if (!run.entered())
//         return; // called while another run goes on
class WindowRun {
public:
    explicit WindowRun(AppContext& context);
    ~WindowRun();
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    // False when another run was going on: the caller does nothing.
    bool entered() const { return entered_; }

private:
    AppContext& context_;
    bool entered_;
};

// Whether a comparison started from a window came to results worth showing.
// Read from what the run leaves behind: whether the session opened, the
// failures that the error traps counted while it went on (each already
// reported), and a run that running out of memory or a cancel ended. The
// windows ask this alone before they show results.
class RunOutcome {
public:
    explicit RunOutcome(const AppContext& context);

    // After opening `session`: a workbook could not be opened (and was
    // reported), so nothing that needs the workbooks runs.
    bool openFailed(const ErrorTrap& handler, const SpreadsheetSession& session) const;
    // After the comparison: anything failed or ended the run.
    bool failed(const ErrorTrap& handler) const;

private:
    const AppContext& context_;
    long long failuresBefore_;
};

} // namespace duolex
