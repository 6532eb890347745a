#pragma once

#include "common/run_control.h"
#include "engine/area_list.h"
#include "engine/comparison_sink.h"
#include "workbook/cell_value.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace duolex {

class CellTextFormat;
class ComparisonRules;
class Sheet;

// How the cells of one row of a block are compared.
enum class RowComparison : std::uint8_t {
    Cells,   // every cell compared
    Keys,    // every cell compared, each a key cell (keyed columns: an identifying row)
    Record,  // keyed rows: the key columns decide whether the row is the same
             // record; the other cells are shown with file 1's texts
    LeftOut, // shown without cells
};

// How a column of a block is headed.
enum class ColumnRole : std::uint8_t {
    Shown,
    Replaced, // keyed columns: the key-row values differ
    None,     // keyed columns without a key row: no column is headed
};

// One row or column of a block as file 1's and file 2's sheet row or column;
// 0 where that file has none (an aligned line only in the other file).
using LinePair = std::pair<std::uint32_t, std::uint32_t>;

// A compared block once its rows and columns are paired, by position, by
// key or by alignment: the two sides, and in drawing order every row and
// every column as the two files' rows and columns that meet there, with how
// each row is compared and each column headed.
struct PairedBlock {
    const CellTextFormat* format = nullptr; // how the run reads cells as text
    const Sheet* sheet1 = nullptr;          // none: that side holds no cells
    const Sheet* sheet2 = nullptr;
    std::vector<LinePair> rows;
    std::vector<LinePair> columns;
    std::vector<RowComparison> rowComparison; // one per row
    std::vector<ColumnRole> columnRoles;      // one per column
    std::vector<char> keyColumns;             // Record rows: the columns whose values are the key
    // Formulas compared as well as values. In a block whose rows or columns
    // were aligned, file 1's formulas have their references moved to where
    // the rows and columns they name stand in file 2 before they are
    // compared; elsewhere formulas compare in relative form, so that one
    // copied from cell to cell is one formula.
    bool formulas = false;
    bool aligned = false;
    // Rules that make cells equal whose texts differ (none: only equal
    // texts are equal). Skipped rows and columns are not in the block.
    const ComparisonRules* rules = nullptr;

    // A block of these sheets, read and compared as `plan` says (its text
    // format, formulas and rules); its rows and columns still to pair.
    static PairedBlock of(const ComparisonPlan& plan, const Sheet* sheet1, const Sheet* sheet2);
    // Rows and columns paired in place: file 1's first..first+count-1 with
    // file 2's from its own first.
    static std::vector<LinePair> inPlace(std::uint32_t first1, std::uint32_t first2, std::uint32_t count);
};

// Where the block holds values, from the cells the two sheets store in it:
// what a listener needs before the block's first row.
BlockShape shapeOf(const PairedBlock& block);

// Reports the block to `result`: its start (`described`, with its shape
// added), its columns, then row by row the cells that hold a value in either
// file, compared as its rows say (and as its rules allow), and its end. Reads the cells each sheet
// stores in the rows of the block, never cell by cell, so that it costs what
// the cells that exist cost. `control` hears the progress after every row.
void reportBlock(const PairedBlock& block, ComparedBlock described, ComparisonSink& result, RunControl& control);

// What two cells with these values and comparison texts come to: as their
// texts compare, or Equal where `rules` (none: no rule) make them so, which
// `byRule` then says.
CellOutcome cellOutcome(const CellValue& value1, const CellValue& value2, const QString& text1, const QString& text2,
                        const ComparisonRules* rules, bool& byRule);

// The rules a block compares by: the run's, when they make any cells equal
// whose texts differ; none otherwise (every cell compared exactly).
const ComparisonRules* loosenedBy(const ComparisonRules& rules);

// The lines of `lines` that neither file's line of is in `skipped`.
std::vector<LinePair> withoutSkipped(std::vector<LinePair> lines, const AreaList& skipped);

} // namespace duolex
