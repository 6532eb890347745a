#pragma once

#include "workbook/cell_reference.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace duolex {

// The rows (or columns) of the corners of each area of an address, one or
// two per area, as parseAddressCorners reads it: $A$1:$C$9 gives rows 1 and
// 9 (columns 1 and 3). Throws Failure when the text is not an address or a
// corner has no row (column).
std::vector<std::vector<std::uint32_t>> addressLines(const QString& address, LineKind kind);

// The row part of each corner of the address's first area: $A$1:$C$9 gives
// $1:$9, $B$3 gives $3, and $2:$5 stays $2:$5. Throws Failure as above.
QString GetAddressRows(const QString& address);

// The column part of each corner: $A$1:$C$9 gives $A:$C, $B$3 gives $B.
QString GetAddressColumns(const QString& address);

} // namespace duolex
