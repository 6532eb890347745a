#pragma once

#include "spreadsheet/sheet.h"

#include <QString>
#include <optional>

namespace duolex {

class Workbook;

// One side of a compared sheet pair. A side without a sheet (the file has
// fewer sheets) or with a sheet without cells (a chart) reads as empty.
class ComparedSheet {
public:
    explicit ComparedSheet(std::optional<Sheet> sheet) : sheet_(std::move(sheet)) {}

    bool exists() const { return sheet_.has_value(); }
    bool hasCells() const { return hasCells_; }
    QString name() const { return sheet_ ? sheet_->name() : QString(); }
    // The last row and column of the used range (0 for no cells).
    std::uint32_t lastUsedRow() const;
    std::uint32_t lastUsedColumn() const;
    // The sheet, when it has cells.
    const Sheet* cells() const { return hasCells_ ? &*sheet_ : nullptr; }
    CellValue cell(std::uint32_t row, std::uint32_t column) const
    {
        return hasCells_ ? sheet_->Cells(row, column) : CellValue{};
    }

private:
    std::optional<Sheet> sheet_;
    bool hasCells_ = sheet_ && sheet_->hasCells();
};

// Sheet `position` of the workbook, or nothing when it has fewer sheets.
std::optional<Sheet> sheetAt(const Workbook& book, int position);

// The sheet a narrowed comparison compares: sheet `position` of the workbook
// of file `fileNumber`. Throws UserMistake when no sheet is chosen or the workbook
// has none at that position.
Sheet chosenSheet(const Workbook& book, int position, int fileNumber);

// The larger last used row and column of two sheets (0 for no cells).
std::uint32_t lastUsedRowOf(const Sheet& sheet1, const Sheet& sheet2);
std::uint32_t lastUsedColumnOf(const Sheet& sheet1, const Sheet& sheet2);

} // namespace duolex
