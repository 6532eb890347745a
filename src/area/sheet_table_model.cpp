/*
 * Presents one worksheet to a Qt view, sized by the workbook's limits, and reads a cell's text
 * only when the view asks for it.
 */
#include "area/sheet_table_model.h"

#include "engine/cell_text.h"
#include "workbook/cell_reference.h"

#include <algorithm>

namespace duolex {

// A sheet without cells gets limits of zero, so the view shows an empty table.
SheetTableModel::SheetTableModel(Sheet sheet, QObject* parent)
    : QAbstractTableModel(parent), sheet_(std::move(sheet)),
      limits_(sheet_.hasCells() ? sheet_.workbook().limits() : SheetLimits{0, 0})
{
}

int SheetTableModel::rowCount(const QModelIndex& parent) const
{
    // Qt counts rows in int, so limits above INT32_MAX are clamped. A valid parent gets zero
    // because a table has no child rows.
    return parent.isValid() ? 0 : int(std::min<std::uint32_t>(limits_.rows, INT32_MAX));
}

int SheetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(std::min<std::uint32_t>(limits_.columns, INT32_MAX));
}

QVariant SheetTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // Outside the used range every cell is empty: no lookup needed.
    const CellBounds& used = sheet_.valueBounds();
    // Model indexes are zero-based and sheet cells one-based, so view row 0 is sheet row 1.
    const auto row = std::uint32_t(index.row() + 1);
    const auto column = std::uint32_t(index.column() + 1);
    if (used.isEmpty() || row < used.firstRow || row > used.lastRow || column < used.firstColumn ||
        column > used.lastColumn)
        return {};
    return CompareCellText(sheet_.Cells(row, column), format_);
}

QVariant SheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Section 0 becomes column A or row 1.
    return orientation == Qt::Horizontal ? columnLetters(section + 1) : QString::number(section + 1);
}

} // namespace duolex
