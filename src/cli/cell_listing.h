#pragma once

#include <QString>
#include <cstdio>

namespace duolex {

// Writes every cell of the workbook at `path` that holds a value, sheet by
// sheet and row by row, one line each: "Sheet!A1<TAB>text", the text being
// the one comparisons compare, escaped so that each cell keeps to one line
// (for git's textconv). Throws Failure when the workbook cannot be read.
void writeCellListing(const QString& path, std::FILE* out);

} // namespace duolex
