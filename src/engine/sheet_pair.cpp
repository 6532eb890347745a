/*
 * Gives comparisons the sheet facts they need: the extent of a sheet's used range, a sheet looked
 * up by its 1-based position (either optionally or with a user error), and the larger extent of
 * two sheets.
 */
#include "engine/sheet_pair.h"

#include "common/failure.h"
#include "spreadsheet/cell_range.h"
#include "spreadsheet/workbook.h"

#include <algorithm>

namespace duolex {

std::uint32_t ComparedSheet::lastUsedRow() const
{
    // Only the first area of the used range is read. A side without cells gives 0, so the other
    // side decides the maximum.
    return hasCells_ ? sheet_->UsedRange().areas().front().lastRow : 0;
}

std::uint32_t ComparedSheet::lastUsedColumn() const
{
    return hasCells_ ? sheet_->UsedRange().areas().front().lastColumn : 0;
}

std::optional<Sheet> sheetAt(const Workbook& book, int position)
{
    const SheetCollection sheets = book.Sheets();
    // Positions are 1-based, and one outside 1..count yields nothing instead of throwing.
    if (position < 1 || position > sheets.count())
        return std::nullopt;
    return sheets(position);
}

Sheet chosenSheet(const Workbook& book, int position, int fileNumber)
{
    // A position below 1 means no sheet was chosen, and the message names the file by its number.
    if (position < 1)
        throw UserMistake(QStringLiteral("No worksheet is chosen for file #%1 (nor for the other file)").arg(fileNumber));
    return book.Sheets()(position);
}

std::uint32_t lastUsedRowOf(const Sheet& sheet1, const Sheet& sheet2)
{
    // Each Sheet is wrapped in ComparedSheet, so a sheet without cells counts as 0.
    return std::max(ComparedSheet(sheet1).lastUsedRow(), ComparedSheet(sheet2).lastUsedRow());
}

std::uint32_t lastUsedColumnOf(const Sheet& sheet1, const Sheet& sheet2)
{
    return std::max(ComparedSheet(sheet1).lastUsedColumn(), ComparedSheet(sheet2).lastUsedColumn());
}

} // namespace duolex
