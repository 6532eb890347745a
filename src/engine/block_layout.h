#pragma once

#include "engine/comparison_sink.h"
#include "engine/area_bounds.h"

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace duolex {

class Sheet;

// How much of a compared block the drawing shows. A drawing costs one table
// cell per drawn row and column, whatever the cells hold, so it is kept in
// proportion to the cells that hold a value in either file:
//  - Runs of rows or columns that are empty in both files and longer than an
//    Excel 97-2003 sheet is high (65,536 rows) or wide (256 columns) fold into
//    one gap row or column. Real sheets keep their gaps far below that.
//  - When the drawing would still hold more cells than the larger of
//    kDrawingBudget and kDrawnCellsPerValue per value, it shows only the rows
//    and columns that hold a value (every empty run is a gap) if they make no
//    more than kDrawnCellsPerValue cells per value, else (values scattered on
//    a diagonal) only the cells that hold a value, each row's empty runs
//    between them drawn as gaps: about eight cells per value at most.
// Only empty cells ever fold, so every difference is drawn and reported.
inline constexpr std::uint32_t kFoldedRowRun = 65536;
inline constexpr std::uint32_t kFoldedColumnRun = 256;
inline constexpr std::uint64_t kDrawingBudget = 1'000'000;
inline constexpr std::uint64_t kDrawnCellsPerValue = 8;

// Whole: every row and column, but the long empty runs; ValueLines: the rows
// and columns that hold a value; ValueCells: the cells that hold a value.
using DrawingForm = DrawnPart;

// Offsets first..last of one axis of a block (0-based), drawn one by one or
// folded into one gap; `drawnIndex` is where the first of them is drawn.
struct AxisStretch {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t drawnIndex;
    bool gap;

    bool operator==(const AxisStretch&) const = default;
};

// The rows or the columns of a block as the drawing shows them.
class AxisLayout {
public:
    AxisLayout() = default;
    // `occupied`: the offsets (ascending, below `length`) that hold a value;
    // runs of more than `foldAbove` others become gaps.
    AxisLayout(std::span<const std::uint32_t> occupied, std::uint32_t length, std::uint32_t foldAbove);

    const std::vector<AxisStretch>& stretches() const { return stretches_; }
    // Rows or columns drawn, a gap counting as one.
    std::uint32_t drawnCount() const { return drawnCount_; }
    // Where an offset is drawn (the gap's place for a folded one).
    std::uint32_t drawnIndex(std::uint32_t offset) const;

private:
    std::vector<AxisStretch> stretches_;
    std::uint32_t drawnCount_ = 0;
};

// Where a compared block lies on one side: the sheet (none when that side has
// no cells) and the sheet row and column of the block's first cell.
struct BlockSide {
    const Sheet* sheet = nullptr;
    std::uint32_t firstRow = 1;
    std::uint32_t firstColumn = 1;
};

// The layout of one compared block of `rows` by `columns`, from the cells the
// two sheets hold in it: read from their stored cells, never cell by cell, so
// that it costs what the cells that exist cost, whatever the block's size.
class BlockLayout {
public:
    // `sheetColumns`, when given, are the sheet columns of the block's columns
    // on both sides (ascending, one per block column): a block whose columns
    // skip some (those a keyed comparison leaves out). Otherwise block column
    // j is sheet column firstColumn + j of each side.
    BlockLayout(BlockSide side1, BlockSide side2, std::uint32_t rows, std::uint32_t columns,
                std::vector<std::uint32_t> sheetColumns = {});

    DrawingForm form() const { return form_; }
    const AxisLayout& rows() const { return rows_; }
    const AxisLayout& columns() const { return columns_; }
    std::uint32_t rowCount() const { return rowCount_; }
    std::uint32_t columnCount() const { return columnCount_; }
    // Cells of both sides that hold a value in the block.
    std::uint64_t values() const { return values_; }

    // File 1's row number and column number of a block row or column.
    std::uint32_t rowNumber(std::uint32_t offset) const { return side1_.firstRow + offset; }
    std::uint32_t columnNumber(std::uint32_t offset) const
    {
        return sheetColumns_.empty() ? side1_.firstColumn + offset : sheetColumns_[offset];
    }

    // Calls cell(j) for the columns of block row i that are drawn (in the
    // ValueCells form those that hold a value), in order, and gap(first,
    // last, span) for each run of columns folded between them, drawn as one
    // cell across `span` table columns.
    template <typename Cell, typename Gap>
    void forEachDrawnCell(std::uint32_t i, Cell&& cell, Gap&& gap) const
    {
        if (form_ != DrawingForm::ValueCells) {
            for (const AxisStretch& stretch : columns_.stretches()) {
                if (stretch.gap)
                    gap(stretch.first, stretch.last, std::uint32_t(1));
                else
                    for (std::uint32_t j = stretch.first; j <= stretch.last; ++j)
                        cell(j);
            }
            return;
        }
        std::uint32_t next = 0;      // the first column not yet drawn
        std::uint32_t nextDrawn = 0; // and its place in the drawing
        for (const std::uint32_t j : valueColumnsOfRow(i)) {
            const std::uint32_t at = columns_.drawnIndex(j);
            if (j > next)
                gap(next, j - 1, at - nextDrawn);
            cell(j);
            next = j + 1;
            nextDrawn = at + 1;
        }
        if (next < columnCount_)
            gap(next, columnCount_ - 1, columns_.drawnCount() - nextDrawn);
    }

private:
    // Block column of a sheet column, or -1 outside the block.
    std::int64_t columnOffset(const BlockSide& side, std::uint32_t column) const;
    void scan(const BlockSide& side, std::vector<std::uint32_t>& rows, std::vector<char>& columns);
    // The block columns of row i that hold a value on either side, ascending.
    const std::vector<std::uint32_t>& valueColumnsOfRow(std::uint32_t i) const;

    BlockSide side1_;
    BlockSide side2_;
    std::uint32_t rowCount_;
    std::uint32_t columnCount_;
    std::vector<std::uint32_t> sheetColumns_;
    std::vector<std::int32_t> offsetOfColumn_; // by sheet column - sheetColumns_.front()
    std::uint64_t values_ = 0;
    DrawingForm form_ = DrawingForm::Whole;
    AxisLayout rows_;
    AxisLayout columns_;
    mutable std::vector<std::uint32_t> rowBuffer_;
};

// Reports the block's columns as drawn, left to right: each shown, each run
// folded into a gap.
void reportColumns(ComparisonSink& sink, const BlockLayout& layout);

// The block's size, its shown columns and how much its drawing shows,
// filled into the block that is reported.
void describeLayout(ComparedBlock& block, const BlockLayout& layout);

// The block of a keyed comparison (rows or columns mode): `rows` by `columns`
// of both sheets, its identifying and ignored lists as they were used (empty
// when a list named nothing), described by `layout`.
ComparedBlock keyedBlock(BlockKind kind, const Sheet& sheet1, const Sheet& sheet2, AreaSpan rows, AreaSpan columns,
                         const QString& identifying, const QString& ignore, const BlockLayout& layout);

// Reports a folded run of rows, or of a row's cells (block offsets).
void reportFoldedRows(ComparisonSink& sink, const BlockLayout& layout, const AxisStretch& rows);
void reportFoldedCells(ComparisonSink& sink, const BlockLayout& layout, std::uint32_t first, std::uint32_t last,
                       std::uint32_t span);

} // namespace duolex
