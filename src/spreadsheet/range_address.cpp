/*
 * Writes one area's absolute address: whole columns, whole rows, one cell or two corners, chosen
 * against the sheet's limits.
 */
#include "spreadsheet/range_address.h"

#include "workbook/cell_reference.h"


namespace duolex {

QString areaAddress(const RangeArea& area, SheetLimits limits)
{
    const QString dollar = QStringLiteral("$");
    // Spanning every row gives whole columns ("$B:$D"); checked first, so an area covering the
    // whole sheet takes this form.
    if (area.firstRow == 1 && area.lastRow == limits.rows)
        return dollar + columnLetters(area.firstColumn) + QStringLiteral(":$") + columnLetters(area.lastColumn);
    if (area.firstColumn == 1 && area.lastColumn == limits.columns)
        return dollar + QString::number(area.firstRow) + QStringLiteral(":$") + QString::number(area.lastRow);
    QString first = dollar + columnLetters(area.firstColumn) + dollar + QString::number(area.firstRow);
    // A single cell, B2, gives "$B$2" alone.
    if (area.firstRow == area.lastRow && area.firstColumn == area.lastColumn)
        return first;
    return first + QStringLiteral(":$") + columnLetters(area.lastColumn) + dollar + QString::number(area.lastRow);
}

} // namespace duolex
