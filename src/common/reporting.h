#pragma once

#include "common/notifier.h"

#include <utility>

namespace duolex {

// A statement that an error trap runs, while it runs (common/error_trap.h).
struct RunningStatement {
    const RunningStatement* previous;
    // The event-loop level a window's statement runs at; -1 for a module
    // procedure's, which runs per cell.
    int loopLevel;
};

// Where a program's messages go, and what its error traps keep between
// them: the notifier that shows notices and asks for passwords (stderr until
// one is given), the statements running, innermost first, and the failures
// counted so far. Each program makes one, in its context, and passes it to
// whatever reports; tests make their own.
class Reporting {
public:
    explicit Reporting(Notifier* notifier = nullptr) : notifier_(notifier) {}
    Reporting(const Reporting&) = delete;
    Reporting& operator=(const Reporting&) = delete;

    // The notifier given, or the one that prints on stderr.
    Notifier& notifier() const;
    // Gives the messages to `replacement` (not owned; nullptr: stderr) and
    // returns the notifier they went to.
    Notifier* setNotifier(Notifier* replacement) { return std::exchange(notifier_, replacement); }

    // The two kinds of notice the program shows besides the error reports.
    void showPlainNotice(const QString& text) const;
    void showWarning(const QString& text, const QString& title) const;

    // Failures counted by every trap so far, silent ones included: the
    // difference over a run is what failed in it.
    long long failuresCounted() const { return failuresCounted_; }

private:
    friend class ErrorTrap;

    Notifier* notifier_;
    const RunningStatement* innermost_ = nullptr;
    long long failuresCounted_ = 0;
};

} // namespace duolex
