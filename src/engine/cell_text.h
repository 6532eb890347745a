#pragma once

#include "spreadsheet/value_text.h"
#include "workbook/cell_value.h"

#include <QString>

namespace duolex {

// Removes the space character at both ends; tabs and line breaks stay.
QString trimSpaces(const QString& text);

// A cell's value as the comparison reads it: its text in the user's locale,
// with spaces trimmed at both ends. Two cells are equal when these texts are,
// case-sensitively.
QString CompareCellText(const CellValue& value);

// The comparison texts of the same cell in both files. A value identical to
// the first is not converted a second time.
void compareCellTexts(const CellValue& value1, const CellValue& value2, QString& text1, QString& text2);

} // namespace duolex
