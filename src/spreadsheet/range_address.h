#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

namespace duolex {

// One rectangular area of a sheet, 1-based and inclusive.
struct RangeArea {
    std::uint32_t firstRow = 1;
    std::uint32_t firstColumn = 1;
    std::uint32_t lastRow = 1;
    std::uint32_t lastColumn = 1;

    std::uint32_t rowCount() const { return lastRow - firstRow + 1; }
    std::uint32_t columnCount() const { return lastColumn - firstColumn + 1; }
    bool operator==(const RangeArea&) const = default;
};

// The grid size that whole-row and whole-column addresses reach to.
struct SheetLimits {
    std::uint32_t rows;
    std::uint32_t columns;
};

// Parses an address in A1 notation, absolute or not, in any letter case: a
// cell ("B3", "$B$3"), an area ("$A$1:$F$20"), whole columns ("$A:$F"), whole
// rows ("$1:$20"), or several of these joined by ",". Nothing when the text is
// not such an address or reaches beyond `limits`.
std::optional<std::vector<RangeArea>> parseRangeAddress(QStringView text, SheetLimits limits);

// The absolute address of an area as spreadsheets write it: $B$3 for one cell,
// $A$1:$F$20, and $A:$F or $1:$20 for areas that span whole columns or rows.
QString areaAddress(const RangeArea& area, SheetLimits limits);

} // namespace duolex
