/*
 * Maps the area window's chosen option to a comparison mode; a Range option naming no sheet on
 * either side compares whole workbooks.
 */
#include "engine/comparison_request.h"


namespace duolex {

CompareMode resolveCompareMode(AreaOption option, int sheet1, int sheet2)
{
    switch (option) {
    case AreaOption::Range:
        return sheet1 < 1 && sheet2 < 1 ? CompareMode::WholeWorkbook : CompareMode::Range;
    case AreaOption::Rows:
        return CompareMode::Rows;
    case AreaOption::Columns:
        return CompareMode::Columns;
    }
    return CompareMode::WholeWorkbook;
}

} // namespace duolex
