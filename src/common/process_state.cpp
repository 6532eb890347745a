/*
 * One ProcessState for the whole process, made on first call.
 */
#include "common/process_state.h"

namespace duolex {

ProcessState& processState()
{
    static ProcessState state;
    return state;
}

} // namespace duolex
