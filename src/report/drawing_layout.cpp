/*
 * Lays out one axis of a block as stretches, where occupied offsets and short empty runs are drawn
 * one by one and long empty runs fold into a single gap. DrawingLayout builds both axes with the
 * normal fold thresholds. If the resulting grid exceeds its budget, it rebuilds them with every
 * empty run folded and picks the drawn form.
 */
#include "report/drawing_layout.h"

#include <algorithm>

namespace duolex {

AxisLayout::AxisLayout(std::span<const std::uint32_t> occupied, std::uint32_t length, std::uint32_t foldAbove)
{
    const auto draw = [&](std::uint32_t first, std::uint32_t last) {
        // Adjacent drawn offsets are merged into one stretch, keeping stretches few and sorted by
        // first.
        if (!stretches_.empty() && !stretches_.back().gap && stretches_.back().last + 1 == first)
            stretches_.back().last = last;
        else
            stretches_.push_back({first, last, drawnCount_, false});
        drawnCount_ += last - first + 1;
    };
    // Offsets next..end-1 hold no value: one gap when they are many, else drawn.
    std::uint32_t next = 0;
    const auto emptyRun = [&](std::uint32_t end) {
        // With foldAbove 256 and offsets 10 and 400 occupied, the run 11..399 holds 389 offsets
        // and becomes one gap drawn as a single index. With foldAbove 0, every nonempty run is a
        // gap.
        if (end - next > foldAbove) {
            stretches_.push_back({next, end - 1, drawnCount_, true});
            ++drawnCount_;
        } else if (end > next) {
            draw(next, end - 1);
        }
    };
    for (const std::uint32_t offset : occupied) {
        // Offsets that are out of order, duplicated or not below length are skipped.
        if (offset < next || offset >= length)
            continue;
        emptyRun(offset);
        draw(offset, offset);
        next = offset + 1;
    }
    emptyRun(length);
}

const AxisStretch& AxisLayout::stretchOf(std::uint32_t offset) const
{
    auto it = std::upper_bound(stretches_.begin(), stretches_.end(), offset,
                               [](std::uint32_t value, const AxisStretch& stretch) { return value < stretch.first; });
    // An offset before the first stretch falls back to the first stretch.
    return *(it == stretches_.begin() ? it : it - 1);
}

std::uint32_t AxisLayout::drawnIndex(std::uint32_t offset) const
{
    if (stretches_.empty())
        return 0;
    const AxisStretch& stretch = stretchOf(offset);
    return stretch.gap ? stretch.drawnIndex : stretch.drawnIndex + (offset - stretch.first);
}

DrawingLayout::DrawingLayout(const BlockShape& shape)
{
    const std::uint32_t columnCount = std::uint32_t(shape.columns.size());
    rows_ = AxisLayout(shape.valueRows, shape.rows, kFoldedRowRun);
    columns_ = AxisLayout(shape.valueColumns, columnCount, kFoldedColumnRun);
    // The budget is the larger of one million cells and eight per value.
    const std::uint64_t budget = std::max(kDrawingBudget, kDrawnCellsPerValue * shape.values);
    // Each drawn row holds its header cell and a cell per drawn column.
    const auto cells = [&] { return std::uint64_t(rows_.drawnCount()) * (columns_.drawnCount() + 1); };
    if (cells() <= budget)
        return;
    // Drawn in part: in proportion to the values alone, the floor that keeps
    // ordinary sheets whole no longer applies.
    rows_ = AxisLayout(shape.valueRows, shape.rows, 0);
    columns_ = AxisLayout(shape.valueColumns, columnCount, 0);
    // ValueLines is chosen if it fits within eight cells per value, else ValueCells.
    form_ = cells() <= kDrawnCellsPerValue * shape.values ? DrawnPart::ValueLines : DrawnPart::ValueCells;
}

} // namespace duolex
