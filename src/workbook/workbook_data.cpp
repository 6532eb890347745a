/*
 * Holds the cells, texts and formulas read from a workbook, sheet by sheet, within the bounds of
 * reader_limits.h. Readers add sheets, call beginSheet, hand cells in through the set methods and
 * texts through addString, then call endSheet, whose SheetData::finish sorts, deduplicates and
 * indexes the sheet's cells and formulas by row. Formula texts sit in one pool; sheets hold
 * FormulaCell entries pointing into it, and copies of one formula share an entry anchored at their
 * source. markPart and restartPart let a part be read again from where it began.
 */
#include "workbook/workbook_data.h"

#include "common/failure.h"
#include "workbook/cell_reference.h"
#include "workbook/formula_text.h"
#include "workbook/reader_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace duolex {

// CellStore grows with realloc and assigns cells into raw memory, which is only sound for a
// trivially copyable type.
static_assert(std::is_trivially_copyable_v<StoredCell>, "cells are moved as bytes");

CellStore::~CellStore() { std::free(data_); }

// A failed realloc leaves the old block and capacity in place before bad_alloc is thrown; capacity
// 0 releases the block.
void CellStore::resize(std::size_t capacity)
{
    if (capacity == 0) {
        std::free(data_);
        data_ = nullptr;
        capacity_ = 0;
        return;
    }
    void* data = std::realloc(data_, capacity * sizeof(StoredCell));
    if (!data)
        throw std::bad_alloc();
    data_ = static_cast<StoredCell*>(data);
    capacity_ = capacity;
}

void CellStore::append(const StoredCell& cell, std::size_t limit)
{
    // Capacity doubles from at least 64, capped at limit but never below size + 1: from 64 with
    // limit 100 it grows to 100, and at 100 still to 101, so limit shapes growth while store
    // enforces the count.
    if (size_ == capacity_)
        resize(std::max(size_ + 1, std::min(std::max<std::size_t>(capacity_ * 2, 64), limit)));
    data_[size_++] = cell;
}

void CellStore::shrink()
{
    if (size_ < capacity_)
        resize(size_);
}

std::span<const FormulaCell> SheetData::formulas(std::uint32_t first, std::uint32_t last) const
{
    // formulaRowStart_ has one entry per row from formulaFirstRow_ to the last formula row plus a
    // closing entry. Ranges inverted or wholly above or below the formulas give nothing; one
    // reaching past either end is clamped. Example: formulas in rows 5, 5 and 7 give [0, 2, 2, 3],
    // and rows 6 to 7 give indexes 2 to 3.
    const std::size_t rows = formulaRowStart_.empty() ? 0 : formulaRowStart_.size() - 1;
    if (rows == 0 || last < first || last < formulaFirstRow_ ||
        (first > formulaFirstRow_ && first - formulaFirstRow_ >= rows))
        return {};
    const std::uint32_t begin = first <= formulaFirstRow_ ? 0 : formulaRowStart_[first - formulaFirstRow_];
    const std::uint32_t end = last - formulaFirstRow_ >= rows ? std::uint32_t(formulas_.size())
                                                              : formulaRowStart_[last - formulaFirstRow_ + 1];
    return {formulas_.begin() + begin, formulas_.begin() + end};
}

void SheetData::finish()
{
    // Formulas in order too, the later of two for one cell kept.
    const auto formulaBefore = [](const FormulaCell& a, const FormulaCell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    // The stable sort keeps two entries for one cell in arrival order, so the compaction below
    // keeps the later.
    if (!std::is_sorted(formulas_.begin(), formulas_.end(), formulaBefore))
        std::stable_sort(formulas_.begin(), formulas_.end(), formulaBefore);
    const auto sameFormulaCell = [](const FormulaCell& a, const FormulaCell& b) {
        return a.row == b.row && a.column == b.column;
    };
    if (std::adjacent_find(formulas_.begin(), formulas_.end(), sameFormulaCell) != formulas_.end()) {
        std::vector<FormulaCell> kept;
        for (const FormulaCell& cell : formulas_) {
            if (!kept.empty() && sameFormulaCell(kept.back(), cell))
                kept.back() = cell;
            else
                kept.push_back(cell);
        }
        formulas_.swap(kept);
    }
    formulas_.shrink_to_fit();
    // Where each row's formulas start, as for the cells.
    formulaRowStart_.clear();
    if (!formulas_.empty()) {
        formulaFirstRow_ = formulas_.front().row;
        formulaRowStart_.resize(std::size_t(formulas_.back().row - formulaFirstRow_) + 2);
        std::size_t index = 0;
        for (std::uint32_t row = formulaFirstRow_; row <= formulas_.back().row; ++row) {
            formulaRowStart_[row - formulaFirstRow_] = std::uint32_t(index);
            while (index < formulas_.size() && formulas_[index].row == row)
                ++index;
        }
        formulaRowStart_.back() = std::uint32_t(formulas_.size());
    }

    // Formulas are indexed before this return, so a sheet with formulas but no cell values still
    // serves formulas().
    if (cells_.empty()) {
        bounds_ = {};
        rowStart_.clear();
        cells_.shrink();
        return;
    }
    const auto before = [](const StoredCell& a, const StoredCell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    // Readers deliver cells in order; a file that repeats or reorders cells is
    // put in order here, and of two values for one cell the later one wins.
    if (!std::is_sorted(cells_.begin(), cells_.end(), before)) {
        std::stable_sort(cells_.begin(), cells_.end(), before);
    }
    const auto same = [](const StoredCell& a, const StoredCell& b) { return a.row == b.row && a.column == b.column; };
    if (std::adjacent_find(cells_.begin(), cells_.end(), same) != cells_.end()) {
        // In place, the later of two values for a cell kept.
        StoredCell* kept = cells_.begin();
        for (const StoredCell* cell = cells_.begin() + 1; cell != cells_.end(); ++cell) {
            if (same(*kept, *cell))
                *kept = *cell;
            else
                *++kept = *cell;
        }
        cells_.truncate(std::size_t(kept - cells_.begin()) + 1);
    }
    cells_.shrink();

    bounds_.firstRow = cells_.front().row;
    bounds_.lastRow = cells_.back().row;
    // Columns are ordered only within a row, so every cell is scanned; these starting values let
    // the first cell set both bounds.
    bounds_.firstColumn = kMaxColumns;
    bounds_.lastColumn = 0;
    for (const StoredCell& cell : cells_) {
        bounds_.firstColumn = std::min(bounds_.firstColumn, cell.column);
        bounds_.lastColumn = std::max(bounds_.lastColumn, cell.column);
    }

    // rowStart_[i] is the index of the first cell of row firstRow + i, or of the next row having
    // cells, and the closing entry is the cell count: cells in rows 2, 2 and 4 give [0, 2, 2, 3].
    rowStart_.assign(std::size_t(bounds_.lastRow - bounds_.firstRow) + 2, 0);
    std::size_t index = 0;
    for (std::uint32_t row = bounds_.firstRow; row <= bounds_.lastRow; ++row) {
        rowStart_[row - bounds_.firstRow] = std::uint32_t(index);
        while (index < cells_.size() && cells_[index].row == row)
            ++index;
    }
    rowStart_.back() = std::uint32_t(cells_.size());
}

// begin and end bound one row's cells, which finish leaves sorted by column, so a binary search
// finds the column or gives null.
const StoredCell* SheetData::findInRow(std::uint32_t begin, std::uint32_t end, std::uint32_t column) const
{
    const auto first = cells_.begin() + begin;
    const auto last = cells_.begin() + end;
    const auto it = std::lower_bound(first, last, column,
                                     [](const StoredCell& cell, std::uint32_t c) { return cell.column < c; });
    return it != last && it->column == column ? &*it : nullptr;
}

WorkbookData::WorkbookData(bool formulas) : formulasWanted_(formulas)
{
    // addString answers 0 for an empty text without storing it, so stored texts get ids from 1;
    // each other call adds an entry, even for a text already held.
    strings_.emplace_back(); // id 0: the empty text
}

void WorkbookData::addSheet(const QString& name, SheetKind kind)
{
    sheets_.emplace_back(name, kind);
    current_ = nullptr; // addresses of sheets may have moved
}

std::uint32_t WorkbookData::addString(QString text)
{
    if (text.isEmpty())
        return 0;
    // Example: a text of 40,000 UTF-16 units keeps 32,767, or 32,766 when the last kept unit opens
    // a surrogate pair.
    if (text.size() > qsizetype(kMaxCellTextLength)) {
        text.truncate(kMaxCellTextLength);
        if (text.back().isHighSurrogate()) // never half a character
            text.chop(1);
        text.squeeze();
        ++cutTexts_;
    }
    // A text's characters and the bookkeeping of a text apart from them: the
    // memory it takes, which for many tiny texts is mostly the bookkeeping.
    textBytes_ += std::uint64_t(text.size()) * 2 + 64;
    // A 10-character text counts 84 bytes; past kMaxTextBytes in all, the workbook is refused.
    if (textBytes_ > kMaxTextBytes)
        throw Failure(QStringLiteral("its texts need more than %L1 MB of memory, more than Duolex can compare")
                          .arg(qulonglong(kMaxTextBytes >> 20)));
    if (strings_.size() >= UINT32_MAX)
        throw Failure(QStringLiteral("it holds more texts than Duolex can compare"));
    strings_.push_back(std::move(text));
    return std::uint32_t(strings_.size() - 1);
}

void WorkbookData::beginSheet(int index)
{
    if (index < 0 || index >= sheetCount())
        throw Failure(QStringLiteral("its cells refer to a sheet it does not list"));
    current_ = &sheets_[std::size_t(index)];
    // Anchors of copied formulas belong to one sheet, so they are forgotten here.
    copied_.clear();
}

void WorkbookData::markPart()
{
    // The current sheet is remembered by index, since adding sheets may move them in memory.
    const std::ptrdiff_t current = current_ ? current_ - sheets_.data() : -1;
    mark_ = Mark{sheets_.size(), current, current_ ? current_->cellCount() : 0,
                 current_ ? current_->formulaCount() : 0, strings_.size(), formulas_.size(), formulaCells_, textBytes_,
                 cutTexts_, totalCells_, notices_.size(), moreNotices_};
}

void WorkbookData::restartPart()
{
    // Sheets added since the mark are dropped and the current sheet cut back to its marked cells
    // and formulas; each min keeps a container from growing back.
    sheets_.erase(sheets_.begin() + std::ptrdiff_t(std::min(mark_.sheets, sheets_.size())), sheets_.end());
    current_ = mark_.current >= 0 && std::size_t(mark_.current) < sheets_.size() ? &sheets_[std::size_t(mark_.current)]
                                                                                 : nullptr;
    if (current_)
        current_->truncate(mark_.currentCells, mark_.currentFormulas);
    strings_.resize(std::min(mark_.strings, strings_.size()));
    formulas_.resize(std::min(mark_.formulas, formulas_.size()));
    formulaCells_ = mark_.formulaCells;
    // copied_ may name pool entries just removed, so it starts over.
    copied_.clear();
    textBytes_ = mark_.textBytes;
    cutTexts_ = mark_.cutTexts;
    totalCells_ = mark_.totalCells;
    notices_.resize(std::min(mark_.notices, notices_.size()));
    moreNotices_ = mark_.moreNotices;
}

void WorkbookData::store(std::uint32_t row, std::uint32_t column, CellType type, double number,
                         std::uint32_t text, bool boolean, ErrorValue error)
{
    if (!current_)
        throw Failure(QStringLiteral("it has cells outside any sheet"));
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        throw Failure(QStringLiteral("it has a cell beyond the last row or column a sheet can have"));
    // Every call counts, even one whose value a later one for the same cell replaces in finish.
    // With 30,000,000 cells held in other sheets, append's limit lets this sheet grow to at most
    // 10,000,000.
    if (++totalCells_ > kMaxCellsPerWorkbook)
        throw Failure(QStringLiteral("it holds more than %L1 cells, more than Duolex can compare")
                          .arg(qulonglong(kMaxCellsPerWorkbook)));
    // The sheet can come to the workbook's bound less the other sheets' cells.
    current_->append(StoredCell{row, column, type, error, boolean, text, number},
                     std::size_t(kMaxCellsPerWorkbook - (totalCells_ - 1 - current_->cellCount())));
}

void WorkbookData::setNumber(std::uint32_t row, std::uint32_t column, double value)
{
    // Infinities and NaN become a #NUM! error.
    if (!std::isfinite(value))
        return setError(row, column, ErrorValue::Num);
    store(row, column, CellType::Number, value);
}

void WorkbookData::setDate(std::uint32_t row, std::uint32_t column, double serial)
{
    if (!std::isfinite(serial))
        return setError(row, column, ErrorValue::Num);
    store(row, column, CellType::Date, serial);
}

void WorkbookData::setText(std::uint32_t row, std::uint32_t column, std::uint32_t stringId)
{
    if (stringId >= strings_.size())
        throw Failure(QStringLiteral("a cell refers to a text it does not hold"));
    store(row, column, CellType::Text, 0.0, stringId);
}

void WorkbookData::setBoolean(std::uint32_t row, std::uint32_t column, bool value)
{
    // A boolean is kept both as the flag and as the number 1 or 0.
    store(row, column, CellType::Boolean, value ? 1.0 : 0.0, 0, value);
}

void WorkbookData::setError(std::uint32_t row, std::uint32_t column, ErrorValue error)
{
    store(row, column, CellType::Error, 0.0, 0, false, error);
}

void WorkbookData::setFormula(std::uint32_t row, std::uint32_t column, const QString& formula)
{
    if (!formulasWanted_ || formula.isEmpty())
        return;
    placeFormula(row, column);
    // Formulas count with the texts against what the workbook may hold.
    textBytes_ += std::uint64_t(formula.size()) * 2 + 64;
    if (textBytes_ > kMaxTextBytes)
        throw Failure(QStringLiteral("its texts need more than %L1 MB of memory, more than Duolex can compare")
                          .arg(qulonglong(kMaxTextBytes >> 20)));
    // The sheet's entry refers to the pool by index, the pool's size before the push below.
    current_->appendFormula({row, column, std::uint32_t(formulas_.size())});
    formulas_.push_back({formula, row, column});
}

void WorkbookData::setCopiedFormula(std::uint32_t row, std::uint32_t column, const QString& formula,
                                    std::uint32_t fromRow, std::uint32_t fromColumn)
{
    if (!formulasWanted_ || formula.isEmpty())
        return;
    // The copies of one formula share its text: the first copy puts it in
    // the pool, anchored where it is written, with how far its relative
    // references reach.
    const std::uint64_t from = std::uint64_t(fromRow) << 32 | fromColumn;
    // A pool entry is reused only for the same anchor and text; otherwise a new one is pushed and
    // replaces the anchor's entry in copied_, while earlier copies keep their index to the old
    // one.
    auto found = copied_.find(from);
    if (found == copied_.end() || formulas_[found->second.formula].text != formula) {
        if (fromRow < 1 || fromRow > kMaxRows || fromColumn < 1 || fromColumn > kMaxColumns)
            throw Failure(QStringLiteral("it has a cell beyond the last row or column a sheet can have"));
        textBytes_ += std::uint64_t(formula.size()) * 2 + 64;
        if (textBytes_ > kMaxTextBytes)
            throw Failure(QStringLiteral("its texts need more than %L1 MB of memory, more than Duolex can compare")
                              .arg(qulonglong(kMaxTextBytes >> 20)));
        const RelativeReach reach = relativeReach(formula);
        formulas_.push_back({formula, fromRow, fromColumn});
        found = copied_.insert_or_assign(from, CopiedFormula{std::uint32_t(formulas_.size() - 1), reach.lowRow,
                                                             reach.highRow, reach.lowColumn, reach.highColumn})
                    .first;
    }
    const CopiedFormula& copied = found->second;
    // A copy whose references would wrap round the grid reads differently,
    // and is written out as a formula of its own.
    const std::int64_t rows = std::int64_t(row) - fromRow, columns = std::int64_t(column) - fromColumn;
    // A low bound of 0 always stays; otherwise the reach shifted by the offset must lie in 1 to
    // the grid size. Example: a reach of rows 3 to 10 moved up 5 gives -2, so that copy is stored
    // with its references moved.
    const auto stays = [](std::uint32_t low, std::uint32_t high, std::int64_t by, std::uint32_t grid) {
        return low == 0 || (low + by >= 1 && high + by <= grid);
    };
    if (!stays(copied.lowRow, copied.highRow, rows, gridRows_) ||
        !stays(copied.lowColumn, copied.highColumn, columns, gridColumns_)) {
        setFormula(row, column, movedFormula(formula, rows, columns, gridRows_, gridColumns_));
        return;
    }
    // A copy that stays costs one formula cell and no text bytes.
    placeFormula(row, column);
    current_->appendFormula({row, column, copied.formula});
}

void WorkbookData::placeFormula(std::uint32_t row, std::uint32_t column)
{
    if (!current_)
        throw Failure(QStringLiteral("it has cells outside any sheet"));
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        throw Failure(QStringLiteral("it has a cell beyond the last row or column a sheet can have"));
    // Formula cells count apart from value cells, against the same bound.
    if (formulaCells_ >= kMaxCellsPerWorkbook)
        throw Failure(QStringLiteral("it holds more than %L1 cells, more than Duolex can compare")
                          .arg(qulonglong(kMaxCellsPerWorkbook)));
    ++formulaCells_;
}

QString WorkbookData::formulaText(const FormulaCell& cell) const
{
    const StoredFormula& formula = formulas_[cell.formula];
    // Example: a formula pooled at row 2, column 3, read for row 5, column 3, is moved by 3 rows
    // and 0 columns.
    if (cell.row == formula.row && cell.column == formula.column)
        return formula.text;
    return movedFormula(formula.text, std::int64_t(cell.row) - formula.row, std::int64_t(cell.column) - formula.column,
                        gridRows_, gridColumns_);
}

QString WorkbookData::formula(const SheetData& sheet, std::uint32_t row, std::uint32_t column) const
{
    // Only that row's formulas are scanned, through the index finish builds; a cell without a
    // formula gives a null QString.
    for (const FormulaCell& cell : sheet.formulas(row, row))
        if (cell.column == column)
            return formulaText(cell);
    return {};
}

void WorkbookData::addNotice(const QString& notice)
{
    // A damaged file may have a notice for each of thousands of sheets; a
    // few make the point.
    constexpr qsizetype kShown = 20;
    // Duplicates are dropped first, so moreNotices_ counts distinct notices beyond the first 20.
    if (notices_.contains(notice))
        return;
    if (notices_.size() < kShown)
        notices_.push_back(notice);
    else
        ++moreNotices_;
}

QStringList WorkbookData::notices() const
{
    QStringList all = notices_;
    if (moreNotices_ > 0)
        all.push_back(QStringLiteral("%L1 more like these").arg(qulonglong(moreNotices_)));
    if (cutTexts_ > 0)
        all.push_back(QStringLiteral("%L1 of its texts are longer than the %L2 characters a cell holds: each is "
                                     "compared by its first %L2, as Excel holds it")
                          .arg(qulonglong(cutTexts_))
                          .arg(kMaxCellTextLength));
    return all;
}

void WorkbookData::endSheet()
{
    // finish sorts and indexes the sheet, so its lookups hold only after endSheet.
    if (current_)
        current_->finish();
    current_ = nullptr;
    copied_.clear();
}

} // namespace duolex
