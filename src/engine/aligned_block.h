#pragma once

#include "engine/block_comparison.h"
#include "engine/comparison_sink.h"
#include "engine/line_alignment.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace duolex {

class CellTextFormat;
class ComparisonRules;
class Sheet;

// A compared block whose rows, columns or both are aligned before they are
// compared: the same block on both sides (rows and columns as the engines
// give them), each side's lines fingerprinted from the cells it stores, the
// lines paired by key or content (line_alignment). The pairs are then
// compared as any other (block_comparison.h): a paired line's cells compared,
// a line only in one file reported as removed or added, each of its values
// missing in the other.
class AlignedBlock {
public:
    // How the lines will be paired: by content needs every cell's text hashed.
    enum class Pairing : std::uint8_t { ByContent, ByKey };
    // `sheet1`, `sheet2`: each side's sheet (none: the side has no cells).
    // `rows`, `columns`: the sheet rows and columns of the block, ascending,
    // the same on both sides (skipped ones left out). `rules` (none: no
    // rule) that set case or blanks aside make texts alike that they make
    // equal, in the keys and in the contents (tolerances do not: a number
    // within one of another is aligned on as a different value).
    // `leftOut(row)` tells a row (file 1's number) that is shown without
    // cells: its values are neither aligned on nor compared.
    AlignedBlock(const Sheet* sheet1, const Sheet* sheet2, std::vector<std::uint32_t> rows,
                 std::vector<std::uint32_t> columns, Pairing pairing, const CellTextFormat& format,
                 const ComparisonRules* rules, std::function<bool(std::uint32_t)> leftOut = {});

    // Aligns the columns by the key values of `keyRows` (sheet rows), or by
    // content when there are none: by the values in their places, or, when
    // the rows are aligned too (`rowsMove`), by the values a column holds
    // whatever their rows. Done before the rows.
    void alignColumns(const std::vector<std::uint32_t>& keyRows, bool rowsMove = false);
    // Aligns the rows by the key values of `keyColumns` (sheet columns), or
    // by content (over the aligned columns) when there are none. Aligned by
    // content both ways, the columns go back to their places where the two
    // alignments together would report more than comparing by position.
    void alignRows(const std::vector<std::uint32_t>& keyColumns);

    // Says what the alignment found in the block that is reported; the
    // cells' hashes are let go (the alignment is done).
    void finish(ComparedBlock& block);
    // The rows and the columns in drawing order, as the two files' sheet
    // rows and columns (0 where a file has none).
    std::vector<LinePair> rowPairs() const;
    std::vector<LinePair> columnPairs() const;

private:
    // A stored cell of the block that holds a value: its block row and
    // column, its text's hash (made when pairing by content).
    struct BlockCell {
        std::uint32_t row;
        std::uint32_t column;
        std::uint64_t hash;
    };
    LineContents rowContents(int side) const;
    LineContents columnContents(int side, bool placeless) const;
    std::vector<QString> rowKeys(int side, const std::vector<std::uint32_t>& keyColumns) const;
    std::vector<QString> columnKeys(int side, const std::vector<std::uint32_t>& keyRows) const;
    // The cells reported when the block is drawn with these lines.
    std::uint64_t costOf(const std::vector<AlignedLine>& columnLines, const std::vector<AlignedLine>& rowLines) const;
    // Block column of a sheet column, or -1; block row of a sheet row, or -1.
    std::int64_t columnOffset(std::uint32_t column) const;
    std::int64_t rowOffset(std::uint32_t row) const;
    // A block row shown without cells.
    bool isLeftOut(std::uint32_t row) const { return leftOut_ && leftOut_(rowNumbers_[row]); }
    // A cell's text as the alignment compares it.
    QString keyText(const CellValue& value) const;
    std::uint64_t contentHash(const CellValue& value) const;

    const Sheet* sheets_[2];
    const CellTextFormat& format_;
    const ComparisonRules* rules_;
    std::vector<std::uint32_t> rowNumbers_;
    std::uint32_t rows_;
    std::vector<std::uint32_t> columns_;
    std::function<bool(std::uint32_t)> leftOut_;
    std::vector<std::int32_t> offsetOfColumn_;
    std::vector<std::int32_t> offsetOfRow_;
    std::vector<AlignedLine> columnLines_;
    std::vector<AlignedLine> rowLines_;
    std::vector<bool> rowEmpty_[2];
    std::vector<bool> columnEmpty_[2];
    std::vector<BlockCell> cells_[2];
    LinesAligned rowsAligned_;
    LinesAligned columnsAligned_;
    bool columnsPlaceless_ = false;
};

} // namespace duolex
