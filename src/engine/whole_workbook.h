#pragma once

#include "engine/comparison_request.h"

namespace duolex {

// Compares the two workbooks of the open session sheet by sheet (paired by
// position) and cell by cell, publishes report.htm and visualized.htm, and
// closes the session. Every step reports a failure through the error trap
// (Excel1.DoItByFile) and the run goes on, so the session is always closed.
//
// Each sheet pair is compared over the block from A1 to the largest last used
// row and column of the two sheets. A sheet that one file lacks (or a chart
// sheet) is compared as an empty sheet, with one notice for the run.
void DoItByFile(const ComparisonRequest& request);

} // namespace duolex
