/*
 * Lays out a compared block for drawing and reports that layout to a sink. The BlockLayout
 * constructor reads each side's stored cells once to find the row and column offsets that hold a
 * value. It builds an AxisLayout per axis, each a sequence of drawn stretches and folded gaps.
 * When the result exceeds the cell budget, it rebuilds both axes with every empty run folded and
 * picks the ValueLines or ValueCells form. The free functions turn that layout into sink calls and
 * ComparedBlock fields.
 */
#include "engine/block_layout.h"

#include "spreadsheet/sheet.h"

#include <algorithm>
#include <iterator>

namespace duolex {

AxisLayout::AxisLayout(std::span<const std::uint32_t> occupied, std::uint32_t length, std::uint32_t foldAbove)
{
    // Extends the previous stretch when it is drawn and ends just before `first`, so drawn offsets
    // 3 and then 4 become one stretch 3..4 rather than two.
    const auto draw = [&](std::uint32_t first, std::uint32_t last) {
        if (!stretches_.empty() && !stretches_.back().gap && stretches_.back().last + 1 == first)
            stretches_.back().last = last;
        else
            stretches_.push_back({first, last, drawnCount_, false});
        drawnCount_ += last - first + 1;
    };
    // Offsets next..end-1 hold no value: one gap when they are many, else drawn.
    std::uint32_t next = 0;
    const auto emptyRun = [&](std::uint32_t end) {
        // A gap counts as one drawn line. With foldAbove 256, empty offsets 0..299 become one gap.
        // With foldAbove 0, every non-empty run becomes a gap.
        if (end - next > foldAbove) {
            stretches_.push_back({next, end - 1, drawnCount_, true});
            ++drawnCount_;
        } else if (end > next) {
            draw(next, end - 1);
        }
    };
    for (const std::uint32_t offset : occupied) {
        // Repeated offsets (below `next`) and offsets at or past `length` are ignored, so
        // stretches stay ascending and inside the axis.
        if (offset < next || offset >= length)
            continue;
        emptyRun(offset);
        draw(offset, offset);
        next = offset + 1;
    }
    // Closes the axis with the empty run after the last occupied offset.
    emptyRun(length);
}

std::uint32_t AxisLayout::drawnIndex(std::uint32_t offset) const
{
    // Finds the first stretch starting after `offset`; the one before it holds the offset, because
    // stretches cover 0..length-1 without holes. For stretches {0..2 drawn at 0}, {3..400 gap at
    // 3} and {401 at 4}, offset 10 gives 3 and offset 401 gives 4.
    auto it = std::upper_bound(stretches_.begin(), stretches_.end(), offset,
                               [](std::uint32_t value, const AxisStretch& stretch) { return value < stretch.first; });
    // Only reached with no stretches, as for an axis of length 0.
    if (it == stretches_.begin())
        return 0;
    --it;
    return it->gap ? it->drawnIndex : it->drawnIndex + (offset - it->first);
}

BlockLayout::BlockLayout(BlockSide side1, BlockSide side2, std::uint32_t rows, std::uint32_t columns,
                         std::vector<std::uint32_t> sheetColumns)
    : side1_(side1), side2_(side2), rowCount_(rows), columnCount_(columns), sheetColumns_(std::move(sheetColumns))
{
    // The given columns replace `columns`, and a lookup table maps sheet column minus the first to
    // block column. For {3,5,9} the table has 7 entries: [0]=0, [2]=1, [6]=2, the rest -1.
    if (!sheetColumns_.empty()) {
        columnCount_ = std::uint32_t(sheetColumns_.size());
        offsetOfColumn_.assign(std::size_t(sheetColumns_.back() - sheetColumns_.front()) + 1, -1);
        for (std::uint32_t j = 0; j < columnCount_; ++j)
            offsetOfColumn_[sheetColumns_[j] - sheetColumns_.front()] = std::int32_t(j);
    }
    std::vector<std::uint32_t> rows1, rows2, occupiedRows, occupiedColumns;
    std::vector<char> columnHeld(columnCount_, 0);
    scan(side1_, rows1, columnHeld);
    scan(side2_, rows2, columnHeld);
    std::set_union(rows1.begin(), rows1.end(), rows2.begin(), rows2.end(), std::back_inserter(occupiedRows));
    for (std::uint32_t j = 0; j < columnCount_; ++j)
        if (columnHeld[j])
            occupiedColumns.push_back(j);

    rows_ = AxisLayout(occupiedRows, rowCount_, kFoldedRowRun);
    columns_ = AxisLayout(occupiedColumns, columnCount_, kFoldedColumnRun);
    // The floor keeps ordinary sheets whole. With 200,000 values the budget is 1,600,000 rather
    // than 1,000,000.
    const std::uint64_t budget = std::max(kDrawingBudget, kDrawnCellsPerValue * values_);
    // Each drawn row holds its header cell and a cell per drawn column.
    const auto cells = [&] { return std::uint64_t(rows_.drawnCount()) * (columns_.drawnCount() + 1); };
    if (cells() <= budget)
        return;
    // Drawn in part: in proportion to the values alone, the floor that keeps
    // ordinary sheets whole no longer applies.
    rows_ = AxisLayout(occupiedRows, rowCount_, 0);
    columns_ = AxisLayout(occupiedColumns, columnCount_, 0);
    // For 1,000 values on a diagonal, folding every empty run still leaves about 2,000 rows by
    // 2,000 columns, far above 8,000 cells. So only the value cells are drawn.
    form_ = cells() <= kDrawnCellsPerValue * values_ ? DrawingForm::ValueLines : DrawingForm::ValueCells;
}

std::int64_t BlockLayout::columnOffset(const BlockSide& side, std::uint32_t column) const
{
    if (!sheetColumns_.empty()) {
        if (column < sheetColumns_.front() || column > sheetColumns_.back())
            return -1;
        return offsetOfColumn_[column - sheetColumns_.front()];
    }
    // With firstColumn 4 and 3 columns, sheet columns 4..6 map to 0..2 and column 7 gives -1.
    if (column < side.firstColumn || column - side.firstColumn >= columnCount_)
        return -1;
    return column - side.firstColumn;
}

void BlockLayout::scan(const BlockSide& side, std::vector<std::uint32_t>& rows, std::vector<char>& columns)
{
    // A side without a sheet, or an empty block, adds no values and no occupied lines.
    if (!side.sheet || rowCount_ == 0 || columnCount_ == 0)
        return;
    const std::uint32_t lastRow = side.firstRow + (rowCount_ - 1);
    for (const StoredCell& cell : side.sheet->storedCells(side.firstRow, lastRow)) {
        const std::int64_t j = columnOffset(side, cell.column);
        if (j < 0)
            continue;
        ++values_;
        columns[std::size_t(j)] = 1;
        const std::uint32_t i = cell.row - side.firstRow;
        // Several cells of one row add its offset once.
        if (rows.empty() || rows.back() != i)
            rows.push_back(i);
    }
}

const std::vector<std::uint32_t>& BlockLayout::valueColumnsOfRow(std::uint32_t i) const
{
    // The buffer is reused, so the returned reference holds this row only until the next call.
    rowBuffer_.clear();
    for (const BlockSide* side : {&side1_, &side2_}) {
        if (!side->sheet)
            continue;
        const std::uint32_t row = side->firstRow + i;
        for (const StoredCell& cell : side->sheet->storedCells(row, row)) {
            const std::int64_t j = columnOffset(*side, cell.column);
            if (j >= 0)
                rowBuffer_.push_back(std::uint32_t(j));
        }
    }
    // A column holding a value in both files appears once.
    std::sort(rowBuffer_.begin(), rowBuffer_.end());
    rowBuffer_.erase(std::unique(rowBuffer_.begin(), rowBuffer_.end()), rowBuffer_.end());
    return rowBuffer_;
}

void reportColumns(ComparisonSink& sink, const BlockLayout& layout)
{
    for (const AxisStretch& stretch : layout.columns().stretches()) {
        if (stretch.gap) {
            // Reports the gap's first and last file 1 column numbers and how many columns it
            // folds.
            sink.columnsFolded(layout.columnNumber(stretch.first), layout.columnNumber(stretch.last),
                               stretch.last - stretch.first + 1);
            continue;
        }
        for (std::uint32_t j = stretch.first; j <= stretch.last; ++j)
            sink.columnShown(layout.columnNumber(j));
    }
}

void describeLayout(ComparedBlock& block, const BlockLayout& layout)
{
    block.rows = layout.rowCount();
    block.columns = layout.columnCount();
    block.shownColumns = layout.columns().drawnCount();
    block.drawn = layout.form();
}

void reportFoldedRows(ComparisonSink& sink, const BlockLayout& layout, const AxisStretch& rows)
{
    sink.rowsFolded(layout.rowNumber(rows.first), layout.rowNumber(rows.last));
}

void reportFoldedCells(ComparisonSink& sink, const BlockLayout& layout, std::uint32_t first, std::uint32_t last,
                       std::uint32_t span)
{
    sink.cellsFolded(layout.columnNumber(first), layout.columnNumber(last), span);
}

} // namespace duolex

namespace duolex {

// Both sides start at the same row and column. The block counts as keyed only when the identifying
// list is not empty.
ComparedBlock keyedBlock(BlockKind kind, const Sheet& sheet1, const Sheet& sheet2, AreaSpan rows, AreaSpan columns,
                         const QString& identifying, const QString& ignore, const BlockLayout& layout)
{
    ComparedBlock block;
    block.kind = kind;
    block.keyed = !identifying.isEmpty();
    block.sheet1 = sheet1.name();
    block.sheet2 = sheet2.name();
    block.firstRow1 = block.firstRow2 = rows.first;
    block.firstColumn1 = block.firstColumn2 = columns.first;
    block.spannedColumns = columns.count();
    block.firstRow = rows.first;
    block.lastRow = rows.last;
    block.firstColumn = columns.first;
    block.lastColumn = columns.last;
    block.identifying = identifying;
    block.ignore = ignore;
    describeLayout(block, layout);
    return block;
}

} // namespace duolex
