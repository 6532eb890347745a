#pragma once

#include "common/run_control.h"
#include "engine/comparison_plan.h"
#include "engine/comparison_sink.h"

namespace duolex {

// Compares one sheet of each workbook over the plan's range of each, cell
// i, j of file 1's range against cell i, j of file 2's (both from their
// top-left corners; the block is the larger height and width), reports the
// results to `result` and ends the comparison there. Headers, anchors and
// links name file 1's cells.
//
// No error trap of its own: the first failure ends the run and reaches the
// caller, with no end reported.
void RangeComparison(const ComparisonPlan& plan, const ComparedWorkbooks& books, ComparisonSink& result,
                     RunControl& control);

} // namespace duolex
