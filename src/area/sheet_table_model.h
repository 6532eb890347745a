#pragma once

#include "spreadsheet/value_text.h"

#include "spreadsheet/sheet.h"

#include <QAbstractTableModel>

namespace duolex {

// One worksheet as a table over its whole grid: rows and columns as far as
// the format reaches, headers as a spreadsheet shows them (1, 2, ... and A,
// B, ...), and each cell as its comparison text. Cells are read only when
// the view paints them.
class SheetTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SheetTableModel(Sheet sheet, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const Sheet& sheet() const { return sheet_; }
    SheetLimits limits() const { return limits_; }

private:
    Sheet sheet_;
    SheetLimits limits_;
    CellTextFormat format_{QLocale()}; // cells shown as the comparisons read them
};

} // namespace duolex
