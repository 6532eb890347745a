#pragma once

#include "spreadsheet/range_address.h"
#include "spreadsheet/sheet.h"

#include <QString>
#include <vector>

namespace duolex {

// A range of one sheet: one area, or several when picked with Ctrl. Like the
// spreadsheet's own object it can be viewed as cells, rows or columns, which
// only changes what count() counts.
class CellRange {
public:
    enum class Unit { Cells, Rows, Columns };

    CellRange(Sheet sheet, std::vector<RangeArea> areas, Unit unit = Unit::Cells);

    // Cells: every cell of every area; rows and columns: those of the first area.
    std::int64_t count() const;
    CellRange Rows() const { return CellRange(sheet_, areas_, Unit::Rows); }
    CellRange Columns() const { return CellRange(sheet_, areas_, Unit::Columns); }
    // The absolute address, several areas joined by ",".
    QString Address() const;
    const Sheet& Worksheet() const { return sheet_; }

    const std::vector<RangeArea>& areas() const { return areas_; }

private:
    Sheet sheet_;
    std::vector<RangeArea> areas_;
    Unit unit_;
};

} // namespace duolex
