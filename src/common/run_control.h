#pragma once

#include <cstdint>

namespace duolex {

// What the caller of a long run hands it, to follow it and to stop it. The
// run says how far it got, at a steady rate (a comparison: after every row),
// the same way in every mode; the caller shows it, lets its windows repaint,
// and ends the run there, by throwing RunCancelled (common/error_trap.h),
// once the user cancelled it. Nothing of this reaches into a window: a run
// started from no window passes none().
class RunControl {
public:
    virtual ~RunControl() = default;

    // `done` of `total` steps; a total of 0 measures nothing (a run that only
    // gives the caller a chance to repaint and to cancel).
    virtual void progress(std::uint64_t done, std::uint64_t total) {}

    // A control that shows nothing and never cancels.
    static RunControl& none();
};

} // namespace duolex
