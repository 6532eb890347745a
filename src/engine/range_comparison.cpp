/*
 * Compares a fixed range of one sheet in each workbook without aligning anything. Rows and columns
 * are paired by their offset from each range's top-left corner, and the ones the rules skip are
 * dropped. The resulting block is handed to reportBlock between the run's start and end
 * notifications.
 */
#include "engine/range_comparison.h"

#include "engine/block_comparison.h"
#include "engine/sheet_pair.h"

namespace duolex {

void RangeComparison(const ComparisonPlan& plan, const ComparedWorkbooks& books, ComparisonSink& result,
                     RunControl& control)
{
    result.runStarted(plan);
    const Sheet sheet1 = chosenSheet(books.book1, plan.sheet1, 1);
    const Sheet sheet2 = chosenSheet(books.book2, plan.sheet2, 2);
    const RangeArea& area1 = plan.area1;
    const RangeArea& area2 = plan.area2;

    PairedBlock paired = PairedBlock::of(plan, &sheet1, &sheet2);
    // A row or column is left out when either file's is skipped.
    paired.rows = withoutSkipped(PairedBlock::inPlace(area1.firstRow, area2.firstRow, area1.rowCount()),
                                 plan.rules.skippedRows());
    // Columns are paired the same way, and their count is taken from file 1's range.
    paired.columns = withoutSkipped(PairedBlock::inPlace(area1.firstColumn, area2.firstColumn, area1.columnCount()),
                                    plan.rules.skippedColumns());
    paired.rowComparison.assign(paired.rows.size(), RowComparison::Cells);
    paired.columnRoles.assign(paired.columns.size(), ColumnRole::Shown);

    ComparedBlock block;
    block.sheet1 = sheet1.name();
    block.sheet2 = sheet2.name();
    block.firstRow1 = area1.firstRow;
    block.firstColumn1 = area1.firstColumn;
    block.firstRow2 = area2.firstRow;
    block.firstColumn2 = area2.firstColumn;
    // The block's size counts the pairs left after skipping, not the sizes of the ranges.
    block.rows = std::uint32_t(paired.rows.size());
    block.columns = std::uint32_t(paired.columns.size());
    reportBlock(paired, block, result, control);
    // The empty RunEnd reports the run as ending with no recorded failures.
    result.comparisonEnded();
    result.runEnded({});
}

} // namespace duolex
