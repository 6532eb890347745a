#pragma once

#include "engine/comparison_request.h"
#include "engine/comparison_sink.h"

namespace duolex {

// Compares the two workbooks of the open session sheet by sheet (paired by
// position) and cell by cell, reports every block, cell and notice to
// `result`, ends the comparison there (where the listeners publish) and
// closes the session. Every statement reports a failure through the error
// trap (Excel1.DoItByFile) and the run goes on, so the session is always
// closed; the run's end tells the listeners how many statements failed.
//
// Each sheet pair is compared over the block from A1 to the largest last used
// row and column of the two sheets. A sheet that one file lacks (or a chart
// sheet) is compared as an empty sheet, with one notice.
void DoItByFile(const ComparisonRequest& request, ComparisonSink& result);

} // namespace duolex
