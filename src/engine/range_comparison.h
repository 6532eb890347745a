#pragma once

#include "engine/comparison_request.h"
#include "engine/comparison_sink.h"

namespace duolex {

// Compares one sheet of each workbook of the open session over a range of
// each, cell i, j of file 1's range against cell i, j of file 2's (both from
// their top-left corners; the block is the larger height and width), then
// reports the results to `result`, ends the comparison there and closes
// the session. Headers, anchors and links
// name file 1's cells. Two empty range texts compare the area that the two
// used ranges cover, at the same place in both sheets.
//
// No error trap of its own: the first failure (no such sheet, an address that
// is not one) ends the run and reaches the caller, with no end reported.
void RangeComparison(const ComparisonRequest& request, ComparisonSink& result);

} // namespace duolex
