#include "engine/aligned_block.h"

#include "engine/block_layout.h"
#include "engine/cell_text.h"
#include "spreadsheet/sheet.h"

#include <algorithm>

namespace duolex {
namespace {

// Joins key texts so that ("a", "bc") and ("ab", "c") stay apart.
constexpr QChar kKeySeparator(0x1F);

std::vector<AlignedLine> byPosition(std::uint32_t count)
{
    std::vector<AlignedLine> lines(count);
    for (std::uint32_t k = 0; k < count; ++k)
        lines[k] = {k, k};
    return lines;
}

LinesAligned summaryOf(const Alignment& alignment, bool byKey)
{
    return {true, byKey, alignment.added, alignment.removed, alignment.moved, alignment.byPosition};
}

} // namespace

bool alignable(const BlockLayout& layout)
{
    if (layout.form() != DrawingForm::Whole)
        return false;
    const std::vector<AxisStretch>& columns = layout.columns().stretches();
    return std::none_of(columns.begin(), columns.end(), [](const AxisStretch& stretch) { return stretch.gap; });
}

QString unalignedNotice(const QString& sheetName)
{
    return QStringLiteral("The sheet \"%1\" holds its values too sparsely to be drawn whole: its rows and columns "
                          "are compared by position, not aligned.")
        .arg(sheetName);
}

AlignedBlock::AlignedBlock(Side side1, Side side2, std::uint32_t rows, std::vector<std::uint32_t> columns)
    : sides_{side1, side2}, rows_(rows), columns_(std::move(columns))
{
    if (!columns_.empty()) {
        offsetOfColumn_.assign(std::size_t(columns_.back() - columns_.front()) + 1, -1);
        for (std::uint32_t j = 0; j < columns_.size(); ++j)
            offsetOfColumn_[columns_[j] - columns_.front()] = std::int32_t(j);
    }
    columnLines_ = byPosition(std::uint32_t(columns_.size()));
    rowLines_ = byPosition(rows_);
    for (int s = 0; s < 2; ++s) {
        rowEmpty_[s].assign(rows_, true);
        if (!sides_[s].sheet || rows_ == 0)
            continue;
        for (const StoredCell& cell : sides_[s].sheet->storedCells(sides_[s].firstRow, sides_[s].firstRow + rows_ - 1))
            if (columnOffset(cell.column) >= 0)
                rowEmpty_[s][cell.row - sides_[s].firstRow] = false;
    }
}

std::int64_t AlignedBlock::columnOffset(std::uint32_t column) const
{
    if (columns_.empty() || column < columns_.front() || column > columns_.back())
        return -1;
    return offsetOfColumn_[column - columns_.front()];
}

LineContents AlignedBlock::rowContents(int s) const
{
    // A cell's place across the row is its drawing column, so that a row
    // matches its partner across inserted and deleted columns.
    std::vector<std::uint32_t> placeOf(columns_.size(), 0);
    for (std::uint32_t k = 0; k < columnLines_.size(); ++k) {
        const std::uint32_t j = s == 0 ? columnLines_[k].line1 : columnLines_[k].line2;
        if (j != kNoLine)
            placeOf[j] = k;
    }
    LineContents contents;
    const Side& side = sides_[s];
    if (!side.sheet || rows_ == 0) {
        for (std::uint32_t i = 0; i < rows_; ++i)
            contents.endLine();
        return contents;
    }
    struct Placed {
        std::uint32_t place;
        std::uint64_t hash;
    };
    std::vector<Placed> row;
    std::uint32_t i = 0;
    const auto flush = [&](std::uint32_t upTo) {
        std::sort(row.begin(), row.end(), [](const Placed& a, const Placed& b) { return a.place < b.place; });
        for (const Placed& cell : row)
            contents.addCellHash(cell.place, cell.hash);
        row.clear();
        for (; i < upTo; ++i)
            contents.endLine();
    };
    QString text;
    for (const StoredCell& cell : side.sheet->storedCells(side.firstRow, side.firstRow + rows_ - 1)) {
        const std::int64_t j = columnOffset(cell.column);
        if (j < 0)
            continue;
        const std::uint32_t at = cell.row - side.firstRow;
        if (at != i)
            flush(at);
        text = CompareCellText(side.sheet->Cells(cell.row, cell.column));
        if (!text.isEmpty())
            row.push_back({placeOf[std::size_t(j)], LineContents::hashOf(text)});
    }
    flush(rows_);
    return contents;
}

LineContents AlignedBlock::columnContents(int s, bool orderFree) const
{
    struct Placed {
        std::uint32_t column;
        std::uint32_t row;
        std::uint64_t hash;
    };
    std::vector<Placed> cells;
    const Side& side = sides_[s];
    QString text;
    if (side.sheet && rows_ > 0)
        for (const StoredCell& cell : side.sheet->storedCells(side.firstRow, side.firstRow + rows_ - 1)) {
            const std::int64_t j = columnOffset(cell.column);
            if (j < 0)
                continue;
            text = CompareCellText(side.sheet->Cells(cell.row, cell.column));
            if (!text.isEmpty())
                cells.push_back({std::uint32_t(j), cell.row - side.firstRow, LineContents::hashOf(text)});
        }
    // By column, then (order-free) by value or by row.
    std::sort(cells.begin(), cells.end(), [orderFree](const Placed& a, const Placed& b) {
        if (a.column != b.column)
            return a.column < b.column;
        return orderFree ? a.hash < b.hash : a.row < b.row;
    });
    LineContents contents;
    std::size_t k = 0;
    for (std::uint32_t j = 0; j < columns_.size(); ++j) {
        // Order-free, a value's place is the value itself: columns compare as
        // the multisets of their values, whatever rows were inserted or moved.
        for (; k < cells.size() && cells[k].column == j; ++k)
            contents.addCellHash(orderFree ? std::uint32_t(cells[k].hash >> 32) : cells[k].row, cells[k].hash);
        contents.endLine();
    }
    return contents;
}

std::vector<QString> AlignedBlock::rowKeys(int s, const std::vector<std::uint32_t>& keyColumns) const
{
    std::vector<QString> keys(rows_);
    const Side& side = sides_[s];
    if (!side.sheet)
        return keys;
    for (std::uint32_t i = 0; i < rows_; ++i) {
        if (rowEmpty_[s][i])
            continue;
        for (const std::uint32_t column : keyColumns) {
            keys[i] += CompareCellText(side.sheet->Cells(side.firstRow + i, column));
            keys[i] += kKeySeparator;
        }
    }
    return keys;
}

std::vector<QString> AlignedBlock::columnKeys(int s, const std::vector<std::uint32_t>& keyRows) const
{
    std::vector<QString> keys(columns_.size());
    const Side& side = sides_[s];
    if (!side.sheet)
        return keys;
    for (std::uint32_t j = 0; j < columns_.size(); ++j)
        for (const std::uint32_t row : keyRows) {
            keys[j] += CompareCellText(side.sheet->Cells(row - sides_[0].firstRow + side.firstRow, columns_[j]));
            keys[j] += kKeySeparator;
        }
    return keys;
}

void AlignedBlock::alignColumns(const std::vector<std::uint32_t>& keyRows, bool rowsMove)
{
    const Alignment alignment = keyRows.empty()
                                    ? alignByContent(columnContents(0, rowsMove), columnContents(1, rowsMove))
                                                : alignByKey(columnKeys(0, keyRows), columnKeys(1, keyRows));
    columnLines_ = alignment.lines;
    columnsAligned_ = summaryOf(alignment, !keyRows.empty());
}

void AlignedBlock::alignRows(const std::vector<std::uint32_t>& keyColumns)
{
    const Alignment alignment = keyColumns.empty() ? alignByContent(rowContents(0), rowContents(1))
                                                   : alignByKey(rowKeys(0, keyColumns), rowKeys(1, keyColumns));
    rowLines_ = alignment.lines;
    rowsAligned_ = summaryOf(alignment, !keyColumns.empty());
}

void AlignedBlock::describe(ComparedBlock& block) const
{
    block.rowsAligned = rowsAligned_;
    block.columnsAligned = columnsAligned_;
    block.shownColumns = std::uint32_t(columnLines_.size());
    if (columnsAligned_.aligned)
        block.columns = block.shownColumns;
}

void AlignedBlock::report(ComparisonSink& sink, const std::function<bool(std::uint32_t)>& leftOut,
                          const std::function<void(std::uint32_t)>& progress) const
{
    // The drawing's columns: file 1's and file 2's sheet column, 0 where absent.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> shown;
    shown.reserve(columnLines_.size());
    for (const AlignedLine& line : columnLines_) {
        const std::uint32_t c1 = line.line1 == kNoLine ? 0 : columns_[line.line1];
        const std::uint32_t c2 = line.line2 == kNoLine ? 0 : columns_[line.line2];
        shown.emplace_back(c1, c2);
        if (c1 && c2)
            sink.columnShown(c1);
        else if (c1)
            sink.columnRemoved(c1);
        else
            sink.columnAdded(c2);
    }

    const Sheet* sheet1 = sides_[0].sheet;
    const Sheet* sheet2 = sides_[1].sheet;
    const CellValue none{};
    QString text1, text2;
    const auto bothEmpty = [&](const AlignedLine& line) {
        return line.line1 != kNoLine && line.line2 != kNoLine && rowEmpty_[0][line.line1] &&
               rowEmpty_[1][line.line2];
    };
    const std::uint32_t count = std::uint32_t(rowLines_.size());
    for (std::uint32_t k = 0; k < count; ++k) {
        const AlignedLine& line = rowLines_[k];
        if (bothEmpty(line)) {
            std::uint32_t end = k + 1;
            while (end < count && bothEmpty(rowLines_[end]))
                ++end;
            if (end - k > kFoldedRowRun) {
                sink.rowsFolded(sides_[0].firstRow + line.line1, sides_[0].firstRow + rowLines_[end - 1].line1);
                k = end - 1;
                progress(std::min(end, rows_));
                continue;
            }
        }
        const std::uint32_t r1 = line.line1 == kNoLine ? 0 : sides_[0].firstRow + line.line1;
        const std::uint32_t r2 = line.line2 == kNoLine ? 0 : sides_[1].firstRow + line.line2;
        const RowRole role = !r1 ? RowRole::Added : !r2 ? RowRole::Removed : RowRole::Compared;
        if (role == RowRole::Compared && leftOut(r1)) {
            sink.rowStarted(r1, RowRole::LeftOut);
            sink.rowEnded();
            progress(std::min(k + 1, rows_));
            continue;
        }
        sink.rowStarted(r1 ? r1 : r2, role);
        for (const auto& [c1, c2] : shown) {
            const CellValue value1 = r1 && c1 && sheet1 ? sheet1->Cells(r1, c1) : none;
            const CellValue value2 = r2 && c2 && sheet2 ? sheet2->Cells(r2, c2) : none;
            compareCellTexts(value1, value2, text1, text2);
            sink.cellCompared({r1, r1 ? c1 : 0, r2, r2 ? c2 : 0, text1, text2, cellOutcome(text1, text2), false});
        }
        sink.rowEnded();
        progress(std::min(k + 1, rows_));
    }
}

} // namespace duolex
