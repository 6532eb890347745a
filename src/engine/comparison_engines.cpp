#include "engine/comparison_engines.h"

#include "engine/column_keyed_comparison.h"
#include "engine/range_comparison.h"
#include "engine/row_keyed_comparison.h"
#include "engine/whole_workbook.h"

namespace duolex {

void runComparison(const ComparisonRequest& request, ComparisonSink& result)
{
    switch (request.Mode) {
    case CompareMode::WholeWorkbook:
        return DoItByFile(request, result);
    case CompareMode::Range:
        return RangeComparison(request, result);
    case CompareMode::Rows:
        return RowKeyedComparison(request, result);
    case CompareMode::Columns:
        return ColumnKeyedComparison(request, result);
    }
}

} // namespace duolex
