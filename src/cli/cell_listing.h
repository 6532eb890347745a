#pragma once

#include "workbook/libreoffice_converter.h"

#include <QString>
#include <cstdio>

namespace duolex {

// Writes every cell of the workbook at `path` that holds a value, sheet by
// sheet and row by row, one line each: "Sheet!A1<TAB>text", the text being
// the one comparisons compare, escaped so that each cell keeps to one line
// (for git's textconv). With `formulas`, a cell that holds a formula has it
// after its text ("Sheet!A1<TAB>text<TAB>=FORMULA"), and a formula whose
// value the file does not hold is listed with an empty text. A format we
// have no reader for is converted by `libreOffice`. Throws Failure when the
// workbook cannot be read.
void writeCellListing(const QString& path, const LibreOffice& libreOffice, std::FILE* out, bool formulas = false);

} // namespace duolex
