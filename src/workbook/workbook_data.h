#pragma once

#include "workbook/cell_value.h"
#include "workbook/workbook_sink.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace duolex {

// The bounding box of a sheet's cells that hold a value. Empty when none does.
struct CellBounds {
    std::uint32_t firstRow = 0;
    std::uint32_t firstColumn = 0;
    std::uint32_t lastRow = 0;
    std::uint32_t lastColumn = 0;

    bool isEmpty() const { return lastRow == 0; }
};

// One cell as stored: its position and value in 24 bytes; texts by pool id.
struct StoredCell {
    std::uint32_t row;
    std::uint32_t column;
    CellType type;
    ErrorValue error;
    bool boolean;
    std::uint32_t text;
    double number;
};

// A sheet's stored cells, in one block of memory that grows with realloc:
// the C library moves a large block by remapping its pages rather than
// copying them, so growing never holds the old cells and their copy at once,
// as a vector's growth does (twice the cells' memory, or address space, at
// its peak). It grows to at most the number of cells the caller allows.
class CellStore {
public:
    CellStore() = default;
    CellStore(CellStore&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0))
    {
    }
    CellStore& operator=(CellStore&& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    CellStore(const CellStore&) = delete;
    CellStore& operator=(const CellStore&) = delete;
    ~CellStore();

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    StoredCell* begin() { return data_; }
    StoredCell* end() { return data_ + size_; }
    const StoredCell* begin() const { return data_; }
    const StoredCell* end() const { return data_ + size_; }
    const StoredCell& operator[](std::size_t index) const { return data_[index]; }
    const StoredCell& front() const { return data_[0]; }
    const StoredCell& back() const { return data_[size_ - 1]; }

    // Adds a cell; the store holds room for at most `limit` cells (more
    // than it holds).
    void append(const StoredCell& cell, std::size_t limit);
    void truncate(std::size_t count) { size_ = std::min(count, size_); }
    // Gives back the room beyond the cells held.
    void shrink();

private:
    void resize(std::size_t capacity);

    StoredCell* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The formula of a cell: its place and the formula's id in the workbook's pool.
struct FormulaCell {
    std::uint32_t row;
    std::uint32_t column;
    std::uint32_t formula;
};

// A formula of the pool, as written in the cell it stands for (its anchor).
// Cells filled with copies of a formula (a shared formula filled down) hold
// its id: a copy's text is the formula moved from the anchor to the cell,
// and it reads the same as the anchor's in relative form.
struct StoredFormula {
    QString text;
    std::uint32_t row;
    std::uint32_t column;
};

class SheetData {
public:
    SheetData(QString name, SheetKind kind) : name_(std::move(name)), kind_(kind) {}

    const QString& name() const { return name_; }
    SheetKind kind() const { return kind_; }
    bool hasCells() const { return kind_ == SheetKind::Worksheet || kind_ == SheetKind::Macro; }
    const CellBounds& bounds() const { return bounds_; }
    std::size_t cellCount() const { return cells_.size(); }

    // The stored cell at a position, or nullptr for an empty one.
    const StoredCell* find(std::uint32_t row, std::uint32_t column) const
    {
        if (row < bounds_.firstRow || row > bounds_.lastRow || bounds_.isEmpty())
            return nullptr;
        const std::uint32_t begin = rowStart_[row - bounds_.firstRow];
        const std::uint32_t end = rowStart_[row - bounds_.firstRow + 1];
        if (begin == end)
            return nullptr;
        // Rows are usually filled without gaps, so the cell sits at its offset.
        const std::uint32_t first = cells_[begin].column;
        if (column >= first && column - first < end - begin) {
            const StoredCell& guess = cells_[begin + (column - first)];
            if (guess.column == column)
                return &guess;
        }
        return findInRow(begin, end, column);
    }

    // The stored cells of rows first..last, by row and then column: found
    // through the row index, so a band costs only the cells it holds.
    std::span<const StoredCell> rows(std::uint32_t first, std::uint32_t last) const
    {
        if (bounds_.isEmpty() || last < first || last < bounds_.firstRow || first > bounds_.lastRow)
            return {};
        const std::uint32_t begin = first <= bounds_.firstRow ? 0 : rowStart_[first - bounds_.firstRow];
        const std::uint32_t end = last >= bounds_.lastRow ? std::uint32_t(cells_.size())
                                                          : rowStart_[last - bounds_.firstRow + 1];
        return std::span<const StoredCell>(cells_.begin() + begin, end - begin);
    }

    // The formulas of rows first..last, by row and then column (none unless
    // they were wanted).
    std::span<const FormulaCell> formulas(std::uint32_t first, std::uint32_t last) const;
    std::size_t formulaCount() const { return formulas_.size(); }

    // Building, used by WorkbookData: `limit` is the most cells the sheet
    // can come to.
    void append(const StoredCell& cell, std::size_t limit) { cells_.append(cell, limit); }
    void appendFormula(const FormulaCell& formula) { formulas_.push_back(formula); }
    void truncate(std::size_t count, std::size_t formulas)
    {
        cells_.truncate(count);
        formulas_.resize(std::min(formulas, formulas_.size()));
    }
    void finish();

private:
    const StoredCell* findInRow(std::uint32_t begin, std::uint32_t end, std::uint32_t column) const;

    QString name_;
    SheetKind kind_;
    CellStore cells_;                       // ordered by row, then column
    std::vector<FormulaCell> formulas_;     // ordered by row, then column, once finished
    std::vector<std::uint32_t> formulaRowStart_; // index of each row's first formula, from formulaFirstRow_
    std::uint32_t formulaFirstRow_ = 0;
    std::vector<std::uint32_t> rowStart_;   // index of each row's first cell, from bounds_.firstRow
    CellBounds bounds_;
};

// A workbook read into memory: the sheets in workbook order and one pool of
// texts. Filled by a reader through the WorkbookSink interface, then read-only.
class WorkbookData final : public WorkbookSink {
public:
    // `formulas`: whether the readers hand the cells' formulas too.
    explicit WorkbookData(bool formulas = false);

    int sheetCount() const { return int(sheets_.size()); }
    const SheetData& sheet(int index) const { return sheets_[std::size_t(index)]; }
    std::size_t cellCount() const { return totalCells_; }

    // The grid of the file's format: whole-row and whole-column ranges reach its edge.
    std::uint32_t gridRows() const { return gridRows_; }
    std::uint32_t gridColumns() const { return gridColumns_; }
    void setGridSize(std::uint32_t rows, std::uint32_t columns)
    {
        gridRows_ = rows;
        gridColumns_ = columns;
    }

    CellValue value(const SheetData& sheet, std::uint32_t row, std::uint32_t column) const
    {
        const StoredCell* cell = sheet.find(row, column);
        return cell ? valueOf(*cell) : CellValue{};
    }
    // The formula of a cell, empty for none.
    QString formula(const SheetData& sheet, std::uint32_t row, std::uint32_t column) const;
    // The text of a cell's formula, as written in that cell.
    QString formulaText(const FormulaCell& cell) const;
    // The pool's formula a cell holds (itself, or a copy of it).
    const StoredFormula& storedFormula(const FormulaCell& cell) const { return formulas_[cell.formula]; }
    // The value of a stored cell of one of the sheets.
    CellValue valueOf(const StoredCell& cell) const
    {
        return CellValue{cell.type, cell.error, cell.boolean, cell.number,
                         cell.type == CellType::Text ? &strings_[cell.text] : nullptr};
    }

    // WorkbookSink
    void addSheet(const QString& name, SheetKind kind) override;
    std::uint32_t addString(QString text) override;
    void beginSheet(int index) override;
    void setNumber(std::uint32_t row, std::uint32_t column, double value) override;
    void setDate(std::uint32_t row, std::uint32_t column, double serial) override;
    void setText(std::uint32_t row, std::uint32_t column, std::uint32_t stringId) override;
    void setBoolean(std::uint32_t row, std::uint32_t column, bool value) override;
    void setError(std::uint32_t row, std::uint32_t column, ErrorValue error) override;
    bool formulasWanted() const override { return formulasWanted_; }
    void setFormula(std::uint32_t row, std::uint32_t column, const QString& formula) override;
    void setCopiedFormula(std::uint32_t row, std::uint32_t column, const QString& formula, std::uint32_t fromRow,
                          std::uint32_t fromColumn) override;
    void endSheet() override;
    void markPart() override;
    void restartPart() override;
    void addNotice(const QString& notice) override;

    // What the reader noticed, each once, in the order met.
    QStringList notices() const;

private:
    void placeFormula(std::uint32_t row, std::uint32_t column);
    void store(std::uint32_t row, std::uint32_t column, CellType type, double number,
               std::uint32_t text = 0, bool boolean = false, ErrorValue error = ErrorValue::NA);

    std::vector<SheetData> sheets_;
    std::vector<QString> strings_;
    bool formulasWanted_ = false;
    std::vector<StoredFormula> formulas_; // the pool: one per formula written out
    std::size_t formulaCells_ = 0;        // cells holding one of them
    // The formulas of the sheet being read that cells hold copies of, by
    // the place of the cell copied from.
    struct CopiedFormula {
        std::uint32_t formula;
        std::uint32_t lowRow, highRow, lowColumn, highColumn; // see RelativeReach
    };
    std::unordered_map<std::uint64_t, CopiedFormula> copied_;
    std::uint64_t textBytes_ = 0; // held by strings_, roughly
    std::uint64_t cutTexts_ = 0;  // texts cut to kMaxCellTextLength
    QStringList notices_;
    std::uint64_t moreNotices_ = 0; // beyond those kept
    SheetData* current_ = nullptr;
    std::size_t totalCells_ = 0;
    // What the workbook held at markPart().
    struct Mark {
        std::size_t sheets;
        std::ptrdiff_t current; // index of the sheet begun, -1 for none
        std::size_t currentCells;
        std::size_t currentFormulas;
        std::size_t strings;
        std::size_t formulas;
        std::size_t formulaCells;
        std::uint64_t textBytes;
        std::uint64_t cutTexts;
        std::size_t totalCells;
        qsizetype notices;
        std::uint64_t moreNotices;
    } mark_{};
    std::uint32_t gridRows_ = 1048576;
    std::uint32_t gridColumns_ = 16384;
};

} // namespace duolex
