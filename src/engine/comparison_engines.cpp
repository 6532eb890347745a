/*
 * Dispatches a comparison to the engine of its mode. Only the whole-workbook engine is handed
 * `reporting`, and the other engines let failures reach the caller.
 */
#include "engine/comparison_engines.h"

#include "engine/keyed_comparison.h"
#include "engine/range_comparison.h"
#include "engine/whole_workbook.h"

namespace duolex {

void runComparison(const ComparisonPlan& plan, const ComparedWorkbooks& books, ComparisonSink& result,
                   Reporting& reporting, RunControl& control)
{
    switch (plan.mode) {
    case CompareMode::WholeWorkbook:
        return DoItByFile(plan, books, result, reporting, control);
    case CompareMode::Range:
        return RangeComparison(plan, books, result, control);
    case CompareMode::Rows:
        return RowKeyedComparison(plan, books, result, control);
    case CompareMode::Columns:
        return ColumnKeyedComparison(plan, books, result, control);
    }
}

void runComparison(const ComparisonRequest& request, const ComparedWorkbooks& books, ComparisonSink& result,
                   Reporting& reporting, RunControl& control)
{
    // If readPlan throws, no engine starts and nothing is reported to `result`.
    runComparison(readPlan(request, books), books, result, reporting, control);
}

} // namespace duolex
