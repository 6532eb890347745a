#include "engine/aligned_block.h"

#include "engine/cell_text.h"
#include "engine/comparison_rules.h"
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

// Whether a cell's comparison text is not empty: a text of spaces alone is none.
bool holdsValue(const CellValue& value)
{
    if (value.type != CellType::Text)
        return value.type != CellType::Empty;
    return std::any_of(value.text->cbegin(), value.text->cend(), [](QChar c) { return c != u' '; });
}

// Two stored cells whose comparison texts are equal without being made: the
// same number, date, boolean or error.
bool identicalBeyondText(const StoredCell& a, const StoredCell& b)
{
    if (a.type != b.type || a.type == CellType::Text)
        return false;
    return a.type == CellType::Boolean ? a.boolean == b.boolean
           : a.type == CellType::Error ? a.error == b.error
                                        : a.number == b.number;
}

LinesAligned summaryOf(const Alignment& alignment, bool byKey)
{
    return {true, byKey, alignment.added, alignment.removed, alignment.moved, alignment.byPosition};
}

} // namespace

AlignedBlock::AlignedBlock(const Sheet* sheet1, const Sheet* sheet2, std::vector<std::uint32_t> rows,
                           std::vector<std::uint32_t> columns, Pairing pairing, const CellTextFormat& format,
                           const ComparisonRules* rules, std::function<bool(std::uint32_t)> leftOut)
    : sheets_{sheet1, sheet2}, format_(format), rules_(rules && rules->foldsTexts() ? rules : nullptr),
      rowNumbers_(std::move(rows)), rows_(std::uint32_t(rowNumbers_.size())), columns_(std::move(columns)),
      leftOut_(std::move(leftOut))
{
    if (!columns_.empty()) {
        offsetOfColumn_.assign(std::size_t(columns_.back() - columns_.front()) + 1, -1);
        for (std::uint32_t j = 0; j < columns_.size(); ++j)
            offsetOfColumn_[columns_[j] - columns_.front()] = std::int32_t(j);
    }
    if (!rowNumbers_.empty()) {
        offsetOfRow_.assign(std::size_t(rowNumbers_.back() - rowNumbers_.front()) + 1, -1);
        for (std::uint32_t i = 0; i < rows_; ++i)
            offsetOfRow_[rowNumbers_[i] - rowNumbers_.front()] = std::int32_t(i);
    }
    columnLines_ = byPosition(std::uint32_t(columns_.size()));
    rowLines_ = byPosition(rows_);
    // The block's cells that hold a value, rows and columns in order; a text
    // of spaces alone is none. Most cells of file 2 hold what file 1 holds
    // in the same place: a number, date, boolean or error identical to it
    // takes its hash, without its text made again.
    std::vector<const StoredCell*> stored1; // file 1's stored cell of each of its cells
    for (int s = 0; s < 2; ++s) {
        rowEmpty_[s].assign(rows_, true);
        columnEmpty_[s].assign(columns_.size(), true);
        const Sheet* sheet = sheets_[s];
        if (!sheet || rows_ == 0)
            continue;
        const std::span<const StoredCell> stored = sheet->storedCells(rowNumbers_.front(), rowNumbers_.back());
        cells_[s].reserve(stored.size());
        std::size_t opposite = 0; // file 1's cell at or after the place of file 2's
        for (const StoredCell& cell : stored) {
            const std::int64_t j = columnOffset(cell.column);
            const std::int64_t row = rowOffset(cell.row);
            if (j < 0 || row < 0 || isLeftOut(std::uint32_t(row)))
                continue;
            const std::uint32_t i = std::uint32_t(row);
            const CellValue value = sheet->valueOf(cell);
            std::uint64_t hash = 0;
            if (pairing == Pairing::ByKey) {
                hash = holdsValue(value);
            } else if (s == 0) {
                hash = contentHash(value);
            } else {
                const std::vector<BlockCell>& cells1 = cells_[0];
                while (opposite < cells1.size() &&
                       (cells1[opposite].row < i || (cells1[opposite].row == i && cells1[opposite].column < j)))
                    ++opposite;
                const bool same = opposite < cells1.size() && cells1[opposite].row == i &&
                                  cells1[opposite].column == j && identicalBeyondText(*stored1[opposite], cell);
                hash = same ? cells1[opposite].hash : contentHash(value);
            }
            if (hash == 0)
                continue;
            cells_[s].push_back({i, std::uint32_t(j), hash});
            if (s == 0 && pairing == Pairing::ByContent)
                stored1.push_back(&cell);
            rowEmpty_[s][i] = false;
            columnEmpty_[s][std::size_t(j)] = false;
        }
    }
}

std::int64_t AlignedBlock::columnOffset(std::uint32_t column) const
{
    if (columns_.empty() || column < columns_.front() || column > columns_.back())
        return -1;
    return offsetOfColumn_[column - columns_.front()];
}

std::int64_t AlignedBlock::rowOffset(std::uint32_t row) const
{
    if (rowNumbers_.empty() || row < rowNumbers_.front() || row > rowNumbers_.back())
        return -1;
    return offsetOfRow_[row - rowNumbers_.front()];
}

QString AlignedBlock::keyText(const CellValue& value) const
{
    const QString text = CompareCellText(value, format_);
    return rules_ ? rules_->comparedText(text) : text;
}

std::uint64_t AlignedBlock::contentHash(const CellValue& value) const
{
    // Only texts fold: another value's text is the same for the same value.
    if (!rules_ || value.type != CellType::Text)
        return compareTextHash(value, format_);
    return rules_->comparedTextHash(CompareCellText(value, format_));
}

LineContents AlignedBlock::rowContents(int s) const
{
    // A cell's place across the row is its drawing column, so that a row
    // matches its partner across inserted and deleted columns.
    std::vector<std::uint32_t> placeOf(columns_.size(), kNoLine);
    bool ordered = true;
    std::uint32_t last = 0;
    for (std::uint32_t k = 0; k < columnLines_.size(); ++k) {
        const std::uint32_t j = s == 0 ? columnLines_[k].line1 : columnLines_[k].line2;
        if (j == kNoLine)
            continue;
        placeOf[j] = k;
        ordered = ordered && (j >= last);
        last = j;
    }
    LineContents contents;
    contents.reserve(cells_[s].size(), rows_);
    struct Placed {
        std::uint32_t place;
        std::uint64_t hash;
    };
    std::vector<Placed> row;
    std::uint32_t i = 0;
    const auto flush = [&](std::uint32_t upTo) {
        if (!ordered)
            std::sort(row.begin(), row.end(), [](const Placed& a, const Placed& b) { return a.place < b.place; });
        for (const Placed& cell : row)
            contents.addCellHash(cell.place, cell.hash);
        row.clear();
        for (; i < upTo; ++i)
            contents.endLine();
    };
    for (const BlockCell& cell : cells_[s]) {
        if (cell.row != i)
            flush(cell.row);
        if (placeOf[cell.column] != kNoLine)
            row.push_back({placeOf[cell.column], cell.hash});
    }
    flush(rows_);
    return contents;
}

LineContents AlignedBlock::columnContents(int s, bool placeless) const
{
    // The cells by column, each column's in row order (or, placeless, in the
    // order of their values: columns then compare as the multisets of their
    // values, whatever rows were inserted or moved).
    const std::vector<BlockCell>& cells = cells_[s];
    std::vector<std::uint32_t> starts(columns_.size() + 1, 0);
    for (const BlockCell& cell : cells)
        ++starts[cell.column + 1];
    for (std::size_t j = 0; j < columns_.size(); ++j)
        starts[j + 1] += starts[j];
    std::vector<BlockCell> byColumn(cells.size());
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (const BlockCell& cell : cells)
        byColumn[next[cell.column]++] = cell;
    LineContents contents(placeless);
    contents.reserve(cells.size(), std::uint32_t(columns_.size()));
    for (std::uint32_t j = 0; j < columns_.size(); ++j) {
        const auto begin = byColumn.begin() + starts[j], end = byColumn.begin() + starts[j + 1];
        if (placeless)
            std::sort(begin, end, [](const BlockCell& a, const BlockCell& b) { return a.hash < b.hash; });
        for (auto cell = begin; cell != end; ++cell)
            contents.addCellHash(placeless ? std::uint32_t(cell->hash >> 32) : cell->row, cell->hash);
        contents.endLine();
    }
    return contents;
}

std::vector<QString> AlignedBlock::rowKeys(int s, const std::vector<std::uint32_t>& keyColumns) const
{
    std::vector<QString> keys(rows_);
    const Sheet* sheet = sheets_[s];
    if (!sheet)
        return keys;
    for (std::uint32_t i = 0; i < rows_; ++i) {
        if (rowEmpty_[s][i])
            continue;
        for (const std::uint32_t column : keyColumns) {
            keys[i] += keyText(sheet->Cells(rowNumbers_[i], column));
            keys[i] += kKeySeparator;
        }
    }
    return keys;
}

std::vector<QString> AlignedBlock::columnKeys(int s, const std::vector<std::uint32_t>& keyRows) const
{
    std::vector<QString> keys(columns_.size());
    const Sheet* sheet = sheets_[s];
    if (!sheet)
        return keys;
    for (std::uint32_t j = 0; j < columns_.size(); ++j)
        for (const std::uint32_t row : keyRows) {
            keys[j] += keyText(sheet->Cells(row, columns_[j]));
            keys[j] += kKeySeparator;
        }
    return keys;
}

void AlignedBlock::alignColumns(const std::vector<std::uint32_t>& keyRows, bool rowsMove)
{
    columnsPlaceless_ = keyRows.empty() && rowsMove;
    const Alignment alignment =
        keyRows.empty() ? alignByContent(columnContents(0, rowsMove), columnContents(1, rowsMove))
                        : alignByKey(columnKeys(0, keyRows), columnKeys(1, keyRows), columnEmpty_[0], columnEmpty_[1]);
    columnLines_ = alignment.lines;
    columnsAligned_ = summaryOf(alignment, !keyRows.empty());
}

void AlignedBlock::alignRows(const std::vector<std::uint32_t>& keyColumns)
{
    if (!keyColumns.empty()) {
        const Alignment alignment =
            alignByKey(rowKeys(0, keyColumns), rowKeys(1, keyColumns), rowEmpty_[0], rowEmpty_[1]);
        rowLines_ = alignment.lines;
        rowsAligned_ = summaryOf(alignment, true);
        return;
    }
    Alignment alignment;
    if (columnsPlaceless_) {
        alignment = alignByContent(rowContents(0), rowContents(1));
    } else {
        // The cells are no more needed once each side's rows are made.
        const LineContents rows1 = rowContents(0);
        std::vector<BlockCell>().swap(cells_[0]);
        const LineContents rows2 = rowContents(1);
        std::vector<BlockCell>().swap(cells_[1]);
        alignment = alignByContent(rows1, rows2);
    }
    // Columns matched on their values alone are only a guess at how the
    // cells meet: where both alignments report more than comparing by
    // position, the columns are compared in their places and the rows
    // aligned over them, which never reports more.
    if (columnsPlaceless_ && columnLines_ != byPosition(std::uint32_t(columns_.size())) &&
        costOf(columnLines_, alignment.lines) > costOf(byPosition(std::uint32_t(columns_.size())), byPosition(rows_))) {
        columnLines_ = byPosition(std::uint32_t(columns_.size()));
        columnsAligned_ = {true, false, 0, 0, 0, true};
        alignment = alignByContent(rowContents(0), rowContents(1));
    }
    rowLines_ = alignment.lines;
    rowsAligned_ = summaryOf(alignment, false);
}

std::uint64_t AlignedBlock::costOf(const std::vector<AlignedLine>& columnLines,
                                   const std::vector<AlignedLine>& rowLines) const
{
    // Every value is reported once unless it meets one of the other file's
    // in a paired row and a paired column: then nothing when the two are
    // equal, and one difference for the two when not.
    const std::vector<BlockCell>& cells1 = cells_[0];
    const std::vector<BlockCell>& cells2 = cells_[1];
    std::uint64_t cost = cells1.size() + cells2.size();
    std::vector<std::uint32_t> partnerColumn(columns_.size(), kNoLine); // file 2's column -> file 1's
    for (const AlignedLine& line : columnLines)
        if (line.line1 != kNoLine && line.line2 != kNoLine)
            partnerColumn[line.line2] = line.line1;
    const auto startsOf = [&](const std::vector<BlockCell>& cells) {
        std::vector<std::uint32_t> starts(rows_ + 1, 0);
        for (const BlockCell& cell : cells)
            ++starts[cell.row + 1];
        for (std::uint32_t i = 0; i < rows_; ++i)
            starts[i + 1] += starts[i];
        return starts;
    };
    const std::vector<std::uint32_t> starts1 = startsOf(cells1), starts2 = startsOf(cells2);
    // File 1's row, spread over its columns; a stamp tells this row's cells.
    std::vector<std::uint64_t> hashes(columns_.size(), 0);
    std::vector<std::uint32_t> stamps(columns_.size(), kNoLine);
    for (std::uint32_t k = 0; k < rowLines.size(); ++k) {
        const AlignedLine& line = rowLines[k];
        if (line.line1 == kNoLine || line.line2 == kNoLine)
            continue;
        for (std::uint32_t c = starts1[line.line1]; c < starts1[line.line1 + 1]; ++c) {
            hashes[cells1[c].column] = cells1[c].hash;
            stamps[cells1[c].column] = k;
        }
        for (std::uint32_t c = starts2[line.line2]; c < starts2[line.line2 + 1]; ++c) {
            const std::uint32_t j = partnerColumn[cells2[c].column];
            if (j != kNoLine && stamps[j] == k)
                cost -= hashes[j] == cells2[c].hash ? 2 : 1;
        }
    }
    return cost;
}

void AlignedBlock::finish(ComparedBlock& block)
{
    for (std::vector<BlockCell>& cells : cells_)
        std::vector<BlockCell>().swap(cells);
    block.rowsAligned = rowsAligned_;
    block.columnsAligned = columnsAligned_;
    if (columnsAligned_.aligned)
        block.columns = std::uint32_t(columnLines_.size());
}

namespace {

// Aligned lines as the pairs of sheet numbers they stand for (0: none in that file).
std::vector<LinePair> numberedPairs(const std::vector<AlignedLine>& lines, const std::vector<std::uint32_t>& numbers)
{
    std::vector<LinePair> pairs;
    pairs.reserve(lines.size());
    for (const AlignedLine& line : lines)
        pairs.emplace_back(line.line1 == kNoLine ? 0 : numbers[line.line1],
                           line.line2 == kNoLine ? 0 : numbers[line.line2]);
    return pairs;
}

} // namespace

std::vector<LinePair> AlignedBlock::rowPairs() const { return numberedPairs(rowLines_, rowNumbers_); }

std::vector<LinePair> AlignedBlock::columnPairs() const { return numberedPairs(columnLines_, columns_); }

} // namespace duolex
