#pragma once

#include <QString>

namespace duolex {

// The row part of each corner of an absolute address: $A$1:$C$9 gives $1:$9,
// $B$3 gives $3, and $2:$5 stays $2:$5. Throws Failure when no corner has a
// "$" part.
QString GetAddressRows(const QString& address);

// The column part of each corner: $A$1:$C$9 gives $A:$C, $B$3 gives $B.
// Throws Failure for a corner without "$".
QString GetAddressColumns(const QString& address);

} // namespace duolex
