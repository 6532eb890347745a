#pragma once

#include "engine/comparison_request.h"
#include "engine/comparison_sink.h"

namespace duolex {

// Runs the engine that the request's mode selects on the open session,
// reporting to `result`. The whole-workbook comparison reports its own
// failures; the narrowed ones let the first failure reach the caller.
void runComparison(const ComparisonRequest& request, ComparisonSink& result);

} // namespace duolex
