#pragma once

#include "common/reporting.h"
#include "common/run_control.h"
#include "engine/comparison_plan.h"
#include "engine/comparison_sink.h"

namespace duolex {

// Compares the two workbooks sheet by sheet (paired by position) and cell by
// cell, reports every block, cell and notice to `result` and ends the
// comparison there (where the listeners publish). Every statement reports a
// failure through the error trap (Excel1.DoItByFile, through the caller's
// `reporting`) and the run goes on; the run's end tells the listeners how
// many statements failed.
//
// Each sheet pair is compared over the block from A1 to the largest last used
// row and column of the two sheets. A sheet that one file lacks (or a chart
// sheet) is compared as an empty sheet, with one notice. Aligning, every
// sheet is paired before the first is reported.
void DoItByFile(const ComparisonPlan& plan, const ComparedWorkbooks& books, ComparisonSink& result,
                Reporting& reporting, RunControl& control);

} // namespace duolex
