#include "common/run_control.h"

namespace duolex {

RunControl& RunControl::none()
{
    // Holds no state: every run may share it.
    static RunControl nothing;
    return nothing;
}

} // namespace duolex
