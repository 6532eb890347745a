#pragma once

#include "workbook/cell_reference.h"

#include <QString>
#include <cstdint>

namespace duolex {

// First and last row or column of a compared area, 1-based, first <= last.
using AreaSpan = LineSpan;

// The texts below are read by the parsers of workbook/cell_reference.h;
// these say what is wrong with one that is not what it should be.

// The columns that the span text of the row-keyed mode names: "$" letters
// ":$" letters ($A:$F), or a full address ($B$2:$D$9 gives B to D); one piece
// ($C) names one column. Letters in any case. Throws UserMistake for a piece
// without its "$" part (A:F) or letters that are not a column.
AreaSpan columnSpanOf(const QString& span);

// The rows that the span text of the column-keyed mode names: "$" row ":$"
// row ($1:$20). Throws UserMistake for a piece without its "$" part or a part
// that is not a row number (a full address such as $A$1:$F$20).
AreaSpan rowSpanOf(const QString& span);

// A typed row bound (whole number, blanks around it allowed) or column bound
// (letters, any case). Throws UserMistake naming `caption` ("Start row") when the
// text is not one.
std::uint32_t rowBoundOf(const QString& text, const QString& caption);
std::uint32_t columnBoundOf(const QString& text, const QString& caption);

// The first and last row (`rows`) or column typed into the start and end
// fields of the keyed modes. An empty end means `lastUsed`, the last row or
// column that holds a value in either sheet. Throws UserMistake for a
// bound that is not a row or column, an end before the start, or, with an
// empty end, a start beyond `lastUsed`: the area would be empty.
AreaSpan typedBounds(const QString& start, const QString& end, bool rows, std::uint32_t lastUsed);

class Sheet;

// Throws UserMistake when either sheet lacks a cell of the area (beyond its grid).
void requireArea(const Sheet& sheet1, const Sheet& sheet2, AreaSpan rows, AreaSpan columns);

// The columns or rows that the cells holding a value in either sheet cover
// (column A, row 1 when neither holds one).
AreaSpan usedColumnSpan(const Sheet& sheet1, const Sheet& sheet2);
AreaSpan usedRowSpan(const Sheet& sheet1, const Sheet& sheet2);

} // namespace duolex
