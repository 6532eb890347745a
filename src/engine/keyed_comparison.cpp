#include "engine/keyed_comparison.h"

#include "engine/aligned_block.h"
#include "engine/block_comparison.h"
#include "engine/cell_text.h"
#include "engine/comparison_rules.h"
#include "engine/sheet_pair.h"

#include <optional>
#include <vector>

namespace duolex {
namespace {

// The block of a keyed comparison: `rows` by `columns` of both sheets, with
// the plan's lists as they were used.
ComparedBlock keyedBlock(BlockKind kind, const Sheet& sheet1, const Sheet& sheet2, LineSpan rows, LineSpan columns,
                         const ComparisonPlan& plan)
{
    ComparedBlock block;
    block.kind = kind;
    block.keyed = !plan.identifyingText.isEmpty();
    block.sheet1 = sheet1.name();
    block.sheet2 = sheet2.name();
    block.firstRow1 = block.firstRow2 = rows.first;
    block.firstColumn1 = block.firstColumn2 = columns.first;
    block.rows = rows.count();
    block.columns = columns.count();
    block.spannedColumns = columns.count();
    block.firstRow = rows.first;
    block.lastRow = rows.last;
    block.firstColumn = columns.first;
    block.lastColumn = columns.last;
    block.identifying = plan.identifyingText;
    block.ignore = plan.ignoredText;
    return block;
}

// Sheet numbers first..last, each paired with itself.
std::vector<LinePair> sameLines(LineSpan span) { return PairedBlock::inPlace(span.first, span.first, span.count()); }

// The lines of `lines` that are each side's own, for an alignment: sheet
// numbers, those of file 1 (both files' are the same).
std::vector<std::uint32_t> firstOfEach(const std::vector<LinePair>& lines)
{
    std::vector<std::uint32_t> numbers;
    numbers.reserve(lines.size());
    for (const LinePair& line : lines)
        numbers.push_back(line.first);
    return numbers;
}

} // namespace

void RowKeyedComparison(const ComparisonPlan& plan, const ComparedWorkbooks& books, ComparisonSink& result,
                        RunControl& control)
{
    result.runStarted(plan);
    const Sheet sheet1 = chosenSheet(books.book1, plan.sheet1, 1);
    const Sheet sheet2 = chosenSheet(books.book2, plan.sheet2, 2);
    const LineSpan rows = plan.bounds;

    // The block's columns are the span's columns that are not ignored.
    PairedBlock paired = PairedBlock::of(plan, &sheet1, &sheet2);
    // Skipped columns are left out as ignored ones are; an identifying
    // column stays, since it says which record a row is.
    const AreaList& skipped = plan.rules.skippedColumns();
    for (std::uint32_t c = plan.span.first; c <= plan.span.last; ++c)
        if (!plan.ignored.contains(c) && (!skipped.contains(c) || plan.identifying.contains(c)))
            paired.columns.emplace_back(c, c);
    std::vector<std::uint32_t> keyColumns;
    for (const LinePair& column : paired.columns) {
        paired.keyColumns.push_back(plan.identifying.contains(column.first));
        if (paired.keyColumns.back())
            keyColumns.push_back(column.first);
    }
    paired.columnRoles.assign(paired.columns.size(), ColumnRole::Shown);

    ComparedBlock block = keyedBlock(BlockKind::Rows, sheet1, sheet2, rows, plan.span, plan);
    block.columns = std::uint32_t(paired.columns.size());
    if (plan.alignRows) {
        // Rows paired by their identifying values, or by content, and every
        // cell of a pair compared.
        AlignedBlock aligned(&sheet1, &sheet2, firstOfEach(withoutSkipped(sameLines(rows), plan.rules.skippedRows())),
                             firstOfEach(paired.columns),
                             keyColumns.empty() ? AlignedBlock::Pairing::ByContent : AlignedBlock::Pairing::ByKey,
                             plan.textFormat, &plan.rules);
        aligned.alignRows(keyColumns);
        aligned.finish(block);
        block.keyed = false;
        paired.rows = aligned.rowPairs();
        paired.aligned = true;
        paired.rowComparison.assign(paired.rows.size(), RowComparison::Cells);
    } else {
        paired.rows = withoutSkipped(sameLines(rows), plan.rules.skippedRows());
        block.rows = std::uint32_t(paired.rows.size());
        paired.rowComparison.assign(paired.rows.size(), block.keyed ? RowComparison::Record : RowComparison::Cells);
    }
    reportBlock(paired, block, result, control);
    result.comparisonEnded();
    result.runEnded({});
}

void ColumnKeyedComparison(const ComparisonPlan& plan, const ComparedWorkbooks& books, ComparisonSink& result,
                           RunControl& control)
{
    result.runStarted(plan);
    const Sheet sheet1 = chosenSheet(books.book1, plan.sheet1, 1);
    const Sheet sheet2 = chosenSheet(books.book2, plan.sheet2, 2);
    const LineSpan rows = plan.span;
    const LineSpan columns = plan.bounds;
    const auto isIdentifying = [&](std::uint32_t r) { return plan.identifying.contains(r) && !plan.ignored.contains(r); };
    const bool keyed = !plan.identifyingText.isEmpty();
    // The key row: the first identifying row, the same for every column.
    const std::optional<std::uint32_t> keyRow =
        keyed ? plan.identifying.firstFrom(rows.first, rows.last, plan.ignored) : std::nullopt;

    PairedBlock paired = PairedBlock::of(plan, &sheet1, &sheet2);
    // Skipped rows are left out; an identifying row stays, since it says
    // which record a column is.
    paired.rows = sameLines(rows);
    std::erase_if(paired.rows, [&](const LinePair& row) {
        return plan.rules.skippedRows().contains(row.first) && !plan.identifying.contains(row.first);
    });
    ComparedBlock block = keyedBlock(BlockKind::Columns, sheet1, sheet2, rows, columns, plan);
    block.keyRow = keyRow.value_or(0);
    block.rows = std::uint32_t(paired.rows.size());
    if (plan.alignColumns) {
        // Columns paired by their identifying values, or by content, and
        // every row that is not ignored compared.
        std::vector<std::uint32_t> keyRows;
        for (std::uint32_t r = rows.first; keyed && r <= rows.last; ++r)
            if (isIdentifying(r))
                keyRows.push_back(r);
        AlignedBlock aligned(&sheet1, &sheet2, firstOfEach(paired.rows),
                             firstOfEach(withoutSkipped(sameLines(columns), plan.rules.skippedColumns())),
                             keyRows.empty() ? AlignedBlock::Pairing::ByContent : AlignedBlock::Pairing::ByKey,
                             plan.textFormat, &plan.rules, [&](std::uint32_t r) { return plan.ignored.contains(r); });
        aligned.alignColumns(keyRows);
        aligned.finish(block);
        block.keyed = false;
        block.keyRow = 0;
        paired.columns = aligned.columnPairs();
        paired.aligned = true;
        paired.columnRoles.assign(paired.columns.size(), ColumnRole::Shown);
        for (const LinePair& row : paired.rows)
            paired.rowComparison.push_back(plan.ignored.contains(row.first) ? RowComparison::LeftOut
                                                                             : RowComparison::Cells);
        reportBlock(paired, block, result, control);
        result.comparisonEnded();
        result.runEnded({});
        return;
    }
    paired.columns = withoutSkipped(sameLines(columns), plan.rules.skippedColumns());
    block.columns = std::uint32_t(paired.columns.size());
    if (!keyed) {
        paired.columnRoles.assign(paired.columns.size(), ColumnRole::Shown);
        for (const LinePair& row : paired.rows)
            paired.rowComparison.push_back(plan.ignored.contains(row.first) ? RowComparison::LeftOut
                                                                             : RowComparison::Cells);
    } else {
        // A column whose key-row values differ is replaced; without a key
        // row no column is headed. Only the identifying rows are compared,
        // every cell of them a key cell.
        QString text1, text2;
        for (const LinePair& column : paired.columns) {
            if (!keyRow) {
                paired.columnRoles.push_back(ColumnRole::None);
                continue;
            }
            compareCellTexts(sheet1.Cells(*keyRow, column.first), sheet2.Cells(*keyRow, column.first), text1, text2,
                             plan.textFormat);
            bool byRule = false;
            paired.columnRoles.push_back(cellOutcome(sheet1.Cells(*keyRow, column.first),
                                                     sheet2.Cells(*keyRow, column.first), text1, text2,
                                                     paired.rules, byRule) == CellOutcome::Different
                                             ? ColumnRole::Replaced
                                             : ColumnRole::Shown);
        }
        for (const LinePair& row : paired.rows)
            paired.rowComparison.push_back(isIdentifying(row.first) ? RowComparison::Keys : RowComparison::LeftOut);
    }
    reportBlock(paired, block, result, control);
    result.comparisonEnded();
    result.runEnded({});
}

} // namespace duolex
