#pragma once

#include "workbook/cell_reference.h"

#include <QString>

namespace duolex {

// Addresses are read by parseRangeAddress (workbook/cell_reference.h), which
// gives the areas (RangeArea) of a sheet's grid (SheetLimits).

// The absolute address of an area as spreadsheets write it: $B$3 for one cell,
// $A$1:$F$20, and $A:$F or $1:$20 for areas that span whole columns or rows.
QString areaAddress(const RangeArea& area, SheetLimits limits);

} // namespace duolex
