/*
 * Sheet answers for one sheet of a workbook it shares ownership of, through a pointer into that
 * workbook's data taken once when it is built. UsedRange and Range both refuse a chart or dialog
 * sheet with a UserMistake before building a CellRange over their areas. SheetCollection maps
 * 1-based positions onto Sheets, checking each against the workbook's current sheet count.
 */
#include "spreadsheet/sheet.h"

#include "common/failure.h"
#include "spreadsheet/cell_range.h"

#include <QDir>

namespace duolex {

// workbook_ is declared before sheet_ and limits_, so it is already moved in when they read
// through it; the moved-from parameter is not touched again.
Sheet::Sheet(std::shared_ptr<const Workbook> workbook, int index)
    : workbook_(std::move(workbook)), sheet_(&workbook_->data().sheet(index)), limits_(workbook_->limits()),
      index_(index)
{
}

CellRange Sheet::UsedRange() const
{
    // The result is not used; the call comes before any use of sheet_, in the same order as Range
    // and the header's accessors.
    workbook_->data();
    if (!sheet_->hasCells())
        throwNoCells();
    const CellBounds& bounds = sheet_->bounds();
    // A sheet without values still has a used range: its first cell.
    RangeArea area;
    // Empty bounds keep the default-built area, the $A$1 that the header promises.
    if (!bounds.isEmpty())
        area = RangeArea{bounds.firstRow, bounds.firstColumn, bounds.lastRow, bounds.lastColumn};
    return CellRange(*this, {area});
}

CellRange Sheet::Range(const QString& address) const
{
    workbook_->data();
    if (!sheet_->hasCells())
        throwNoCells();
    auto areas = parseRangeAddress(address, limits_);
    if (!areas)
        throw UserMistake(QStringLiteral("\"%1\" is not a cell address of the sheet \"%2\" (A1 notation such as $A$1:$F$20, $A:$F or $1:$20)")
                              .arg(quotedText(address), quotedText(name())));
    return CellRange(*this, std::move(*areas));
}

void Sheet::throwNoCells() const
{
    throw UserMistake(
        QStringLiteral("The sheet \"%1\" is a chart or dialog sheet and has no cells").arg(quotedText(name())));
}

void Sheet::throwOutside(std::int64_t row, std::int64_t column) const
{
    throw UserMistake(QStringLiteral("Row %1, column %2 lies outside the sheet \"%3\"")
                          .arg(row)
                          .arg(column)
                          .arg(quotedText(name())));
}

int SheetCollection::count() const { return workbook_->data().sheetCount(); }

Sheet SheetCollection::operator()(int position) const
{
    const int total = count();
    if (position < 1 || position > total)
        throw UserMistake(QStringLiteral("The workbook \"%1\" has no sheet at position %2; it has %3 sheet(s)")
                              .arg(QDir::toNativeSeparators(workbook_->FullName()))
                              .arg(position)
                              .arg(total));
    // Position 3 of 3 sheets gives index 2; 0 or 4 was refused above.
    return Sheet(workbook_, position - 1);
}

} // namespace duolex
