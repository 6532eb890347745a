#pragma once

#include "engine/comparison_request.h"
#include "engine/comparison_sink.h"

namespace duolex {

// Compares one sheet of each workbook of the open session column by column
// (column c of file 1 with column c of file 2) over the rows that Range1
// spans and the columns from StartColumn to EndColumn (empty: the last used
// column of either sheet). Ignored rows are left out. With identifying rows,
// only those rows are compared and drawn; a column whose value in the first
// identifying row differs gets an added and a removed header, and its cells
// take two table columns from then on. Reports the results to `result`,
// ends the comparison there and closes the session.
//
// No error trap of its own: the first failure ends the run and reaches the
// caller, with no end reported.
void ColumnKeyedComparison(const ComparisonRequest& request, ComparisonSink& result);

} // namespace duolex
