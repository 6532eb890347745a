#pragma once

#include "engine/comparison_request.h"

namespace duolex {

// Runs the engine that the request's mode selects on the open session. The
// whole-workbook comparison reports its own failures; the narrowed ones let
// the first failure reach the caller.
void runComparison(const ComparisonRequest& request);

} // namespace duolex
