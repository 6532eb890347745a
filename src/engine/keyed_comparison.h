#pragma once

#include "common/run_control.h"
#include "engine/comparison_plan.h"
#include "engine/comparison_sink.h"

namespace duolex {

// The keyed comparisons of one sheet of each workbook. No error trap of
// their own: the first failure ends the run and reaches the caller, with no
// end reported. Each reports the results to `result` and ends the
// comparison there.

// Row by row (row r of file 1 with row r of file 2) over the columns the
// plan's span holds and its bounded rows; ignored columns are left out. With
// identifying columns, a row whose identifying values differ is drawn as an
// added row above a removed row and only those values are reported; a row
// whose identifying values agree is drawn once with file 1's values. Without
// them every included cell is compared. Aligned (alignRows), the rows are
// paired by their identifying values, or by content, and every included
// cell of a pair is compared.
void RowKeyedComparison(const ComparisonPlan& plan, const ComparedWorkbooks& books, ComparisonSink& result,
                        RunControl& control);

// Column by column (column c of file 1 with column c of file 2) over the
// rows the plan's span holds and its bounded columns; ignored rows are left
// out. With identifying rows, only those rows are compared and drawn; a
// column whose value in the first identifying row differs gets an added and
// a removed header, and its cells take two table columns from then on.
// Aligned (alignColumns), the columns are paired by their identifying
// values, or by content, and every row that is not ignored is compared.
void ColumnKeyedComparison(const ComparisonPlan& plan, const ComparedWorkbooks& books, ComparisonSink& result,
                           RunControl& control);

} // namespace duolex
