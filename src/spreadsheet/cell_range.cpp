/*
 * Counts a range's cells, rows or columns as its unit asks, and joins its areas' absolute
 * addresses, written against the workbook's limits.
 */
#include "spreadsheet/cell_range.h"

namespace duolex {

CellRange::CellRange(Sheet sheet, std::vector<RangeArea> areas, Unit unit)
    : sheet_(std::move(sheet)), areas_(std::move(areas)), unit_(unit)
{
}

std::int64_t CellRange::count() const
{
    if (areas_.empty())
        return 0;
    switch (unit_) {
    case Unit::Rows:
        // Only the first area counts here: areas of rows 1-3 and 5-9 give 3 rows.
        return areas_.front().rowCount();
    case Unit::Columns:
        return areas_.front().columnCount();
    case Unit::Cells:
        break;
    }
    std::int64_t cells = 0;
    for (const RangeArea& area : areas_)
        cells += std::int64_t(area.rowCount()) * area.columnCount();
    return cells;
}

QString CellRange::Address() const
{
    QString address;
    for (const RangeArea& area : areas_) {
        if (!address.isEmpty())
            address += QLatin1Char(',');
        address += areaAddress(area, sheet_.workbook().limits());
    }
    return address;
}

} // namespace duolex
