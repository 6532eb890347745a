#pragma once

#include "engine/comparison_request.h"
#include "engine/comparison_sink.h"

namespace duolex {

// Compares one sheet of each workbook of the open session row by row (row r
// of file 1 with row r of file 2) over the columns that Range1 spans and the
// rows from StartColumn to EndColumn (empty: the last used row of either
// sheet). Ignored columns are left out. With identifying columns, a row whose
// identifying values differ is drawn as an added row above a removed row and
// only those values are reported; a row whose identifying values agree is
// drawn once with file 1's values. Without them every included cell is
// compared. Reports the results to `result`, ends the comparison there and closes the session.
//
// No error trap of its own: the first failure ends the run and reaches the
// caller, with no end reported.
void RowKeyedComparison(const ComparisonRequest& request, ComparisonSink& result);

} // namespace duolex
