#pragma once

#include "engine/comparison_sink.h"

#include <cstdint>
#include <span>
#include <vector>

namespace duolex {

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
// Only empty cells ever fold, so every difference is drawn.
inline constexpr std::uint32_t kFoldedRowRun = 65536;
inline constexpr std::uint32_t kFoldedColumnRun = 256;
inline constexpr std::uint64_t kDrawingBudget = 1'000'000;
inline constexpr std::uint64_t kDrawnCellsPerValue = 8;

// Whole: every row and column, but the long empty runs; ValueLines: the rows
// and columns that hold a value; ValueCells: the cells that hold a value.
enum class DrawnPart : std::uint8_t { Whole, ValueLines, ValueCells };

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
    // The stretch that holds an offset.
    const AxisStretch& stretchOf(std::uint32_t offset) const;

private:
    std::vector<AxisStretch> stretches_;
    std::uint32_t drawnCount_ = 0;
};

// The drawing of one block, from where its values are.
class DrawingLayout {
public:
    DrawingLayout() = default;
    explicit DrawingLayout(const BlockShape& shape);

    DrawnPart form() const { return form_; }
    const AxisLayout& rows() const { return rows_; }
    const AxisLayout& columns() const { return columns_; }

private:
    DrawnPart form_ = DrawnPart::Whole;
    AxisLayout rows_;
    AxisLayout columns_;
};

} // namespace duolex
