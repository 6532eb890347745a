#pragma once

#include "spreadsheet/value_text.h"
#include "workbook/cell_value.h"

#include <QString>
#include <QStringView>
#include <cstdint>

namespace duolex {

// Removes the space character at both ends; tabs and line breaks stay.
QString trimSpaces(const QString& text);

// A cell's value as the comparison reads it: its text as `format` writes it
// (the run's: the user's locale), with spaces trimmed at both ends. Two
// cells are equal when these texts are, case-sensitively.
QString CompareCellText(const CellValue& value, const CellTextFormat& format);

// The comparison texts of the same cell in both files. A value identical to
// the first is not converted a second time.
void compareCellTexts(const CellValue& value1, const CellValue& value2, QString& text1, QString& text2,
                      const CellTextFormat& format);

// A 64-bit finaliser: spreads every bit of `value` over the whole result.
std::uint64_t mixedBits(std::uint64_t value);

// A 64-bit hash of a text, 0 for the empty text only.
std::uint64_t textHash(QStringView text);

// textHash(CompareCellText(value, format)), without making the text where
// it need not be made (texts, numbers, booleans, errors): what the alignment
// fingerprints rows and columns with, cell by cell.
std::uint64_t compareTextHash(const CellValue& value, const CellTextFormat& format);

} // namespace duolex
