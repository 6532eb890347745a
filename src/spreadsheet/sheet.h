#pragma once

#include "spreadsheet/workbook.h"
#include "workbook/cell_value.h"
#include "workbook/workbook_data.h"

#include <QString>
#include <memory>

namespace duolex {

class CellRange;

// One sheet of an open workbook, by position. Chart and dialog sheets have a
// name but no cells: asking them for cells or ranges fails.
class Sheet {
public:
    Sheet(std::shared_ptr<const Workbook> workbook, int index);

    const QString& name() const { return sheet_->name(); }
    SheetKind kind() const { return sheet_->kind(); }
    // Worksheets and macro sheets have cells; chart and dialog sheets do not.
    bool hasCells() const { return sheet_->hasCells(); }
    // 1-based position in the workbook.
    int position() const { return index_ + 1; }
    const Workbook& workbook() const { return *workbook_; }
    std::shared_ptr<const Workbook> workbookHandle() const { return workbook_; }

    // The bounding box of the cells that hold a value; $A$1 when none does.
    CellRange UsedRange() const;
    // The range at an A1 address; throws UserMistake for text that is not one.
    CellRange Range(const QString& address) const;
    // The value of one cell (1-based row and column); an empty cell gives an
    // empty value. Fails outside the sheet's grid.
    CellValue Cells(std::int64_t row, std::int64_t column) const
    {
        const WorkbookData& data = workbook_->data();
        if (!sheet_->hasCells())
            throwNoCells();
        if (row < 1 || column < 1 || row > limits_.rows || column > limits_.columns)
            throwOutside(row, column);
        return data.value(*sheet_, std::uint32_t(row), std::uint32_t(column));
    }

    // The cells of rows first..last that hold a value, by row and then column;
    // none for a sheet without cells.
    std::span<const StoredCell> storedCells(std::uint32_t firstRow, std::uint32_t lastRow) const
    {
        workbook_->data();
        return sheet_->hasCells() ? sheet_->rows(firstRow, lastRow) : std::span<const StoredCell>();
    }

    // The formulas of rows first..last, by row and then column (none unless
    // the workbook was read with them), and the text of one.
    std::span<const FormulaCell> formulas(std::uint32_t firstRow, std::uint32_t lastRow) const
    {
        workbook_->data();
        return sheet_->formulas(firstRow, lastRow);
    }
    QString formulaText(const FormulaCell& cell) const { return workbook_->data().formulaText(cell); }
    const StoredFormula& storedFormula(const FormulaCell& cell) const { return workbook_->data().storedFormula(cell); }

    // The value of one of the cells storedCells gives.
    CellValue valueOf(const StoredCell& cell) const { return workbook_->data().valueOf(cell); }

    // The cells' bounding box, without the $A$1 stand-in of UsedRange.
    const CellBounds& valueBounds() const { return sheet_->bounds(); }

private:
    [[noreturn]] void throwNoCells() const;
    [[noreturn]] void throwOutside(std::int64_t row, std::int64_t column) const;

    std::shared_ptr<const Workbook> workbook_;
    const SheetData* sheet_;
    SheetLimits limits_;
    int index_;
};

// The sheets of a workbook, by 1-based position.
class SheetCollection {
public:
    explicit SheetCollection(std::shared_ptr<const Workbook> workbook) : workbook_(std::move(workbook)) {}

    int count() const;
    // Throws UserMistake for a position that is not a sheet of the workbook.
    Sheet operator()(int position) const;

private:
    std::shared_ptr<const Workbook> workbook_;
};

} // namespace duolex
