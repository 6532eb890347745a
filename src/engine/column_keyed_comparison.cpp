/*
 * Runs the column-by-column comparison of one sheet pair. It reads the sheets, the ignored and
 * identifying row lists, and the row and column span, then reports to the sink in a fixed order:
 * runStarted, blockStarted, column headers, rows with their cells, blockEnded, comparisonEnded,
 * then closeExcelFiles and runEnded. With AlignColumns and an alignable layout, AlignedBlock pairs
 * the columns and reports everything. Otherwise column c meets column c, and either every row or
 * only the identifying rows are compared. BlockLayout decides which stretches of rows and columns
 * are drawn and which fold.
 */
#include "engine/column_keyed_comparison.h"

#include "common/run_feedback.h"
#include "engine/aligned_block.h"
#include "engine/area_bounds.h"
#include "engine/area_list.h"
#include "engine/block_layout.h"
#include "engine/cell_text.h"
#include "engine/sheet_pair.h"
#include "spreadsheet/spreadsheet_session.h"

#include <optional>
#include <vector>

namespace duolex {

void ColumnKeyedComparison(const ComparisonRequest& request, ComparisonSink& result)
{
    result.runStarted(request);
    SpreadsheetSession& session = spreadsheetSession();
    const Sheet sheet1 = chosenSheet(session.Book1, request.effectiveSheet1(), 1);
    const Sheet sheet2 = chosenSheet(session.Book2, request.effectiveSheet2(), 2);
    // Both lists are read as row numbers, whatever the request fields are called, because this
    // mode keys on rows.
    const AreaList ignored =
        AreaList::parse(request.IgnoreColumns, AreaList::Kind::Rows, QStringLiteral("Ignore rows"));
    const AreaList identifyingList =
        AreaList::parse(request.IdentifyingColumns, AreaList::Kind::Rows, QStringLiteral("Identifying rows"));

    const AreaSpan rows = rowSpanOf(request.Range1);
    const AreaSpan columns =
        typedBounds(request.StartColumn, request.EndColumn, false, lastUsedColumnOf(sheet1, sheet2));
    requireArea(sheet1, sheet2, rows, columns);
    // A row found in both lists counts as ignored, since ignoring wins over identifying.
    const auto isIdentifying = [&](std::uint32_t r) { return identifyingList.contains(r) && !ignored.contains(r); };
    // keyed follows the list as written, so it stays true even when every identifying row is also
    // ignored.
    const bool keyed = !identifyingList.isEmpty();
    // The key row: the first identifying row, the same for every column.
    const std::optional<std::uint32_t> keyRow =
        keyed ? identifyingList.firstFrom(rows.first, rows.last, ignored) : std::nullopt;

    // Both sides start at the same corner, so layout cell (i, j) is sheet cell (rows.first + i,
    // columns.first + j) in either file.
    const BlockLayout layout({&sheet1, rows.first, columns.first}, {&sheet2, rows.first, columns.first}, rows.count(),
                             columns.count());
    // The lists say what was used: one of blanks and separators names nothing.
    ComparedBlock block = keyedBlock(BlockKind::Columns, sheet1, sheet2, rows, columns,
                                     keyed ? request.IdentifyingColumns : QString(),
                                     ignored.isEmpty() ? QString() : request.IgnoreColumns, layout);
    // 0 stands for no key row in the block.
    block.keyRow = keyRow.value_or(0);
    if (request.AlignColumns) {
        // Columns paired by their identifying values, or by content, and
        // every row that is not ignored compared.
        if (!alignable(layout)) {
            result.notice(unalignedNotice(block.sheet1));
        } else {
            std::vector<std::uint32_t> sheetColumns, keyRows;
            for (std::uint32_t c = columns.first; c <= columns.last; ++c)
                sheetColumns.push_back(c);
            for (std::uint32_t r = rows.first; keyed && r <= rows.last; ++r)
                if (isIdentifying(r))
                    keyRows.push_back(r);
            // With no surviving identifying row, the columns are paired by content instead of by
            // key.
            AlignedBlock aligned({&sheet1, rows.first}, {&sheet2, rows.first}, rows.count(), std::move(sheetColumns),
                                 keyRows.empty() ? AlignedBlock::Pairing::ByContent : AlignedBlock::Pairing::ByKey,
                                 [&](std::uint32_t r) { return ignored.contains(r); });
            aligned.alignColumns(keyRows);
            aligned.finish(block);
            // These are cleared after finish, so blockStarted sees an unkeyed block whatever
            // keyedBlock or finish set.
            block.keyed = false;
            block.keyRow = 0;
            result.blockStarted(block);
            runFeedback().setProgressMaximum(int(rows.count()));
            aligned.report(result, [](std::uint32_t done) { runFeedback().setProgressValue(int(done)); });
            result.blockEnded();
            result.comparisonEnded();
            // The aligned path repeats the ending sequence and returns, skipping the positional
            // comparison below.
            closeExcelFiles();
            result.runEnded({});
            return;
        }
    }
    result.blockStarted(block);
    runFeedback().setProgressMaximum(int(rows.count()));

    // Stretches of cells that the layout folds within a drawn row are reported as one span with
    // its count.
    const auto folded = [&](std::uint32_t first, std::uint32_t last, std::uint32_t span) {
        reportFoldedCells(result, layout, first, last, span);
    };
    // These are reused for every cell so their buffers are kept.
    QString text1, text2;
    if (!keyed) {
        // Compared whole, with events let run per column, row and cell.
        letPendingEventsRun();
        for (const AxisStretch& stretch : layout.columns().stretches()) {
            if (stretch.gap) {
                letPendingEventsRun();
                // Folded columns are reported as sheet columns; for example, stretch 3..7 with
                // columns.first 2 gives columns 5 to 9, count 5.
                result.columnsFolded(columns.first + stretch.first, columns.first + stretch.last,
                                     stretch.last - stretch.first + 1);
                continue;
            }
            for (std::uint32_t j = stretch.first; j <= stretch.last; ++j) {
                letPendingEventsRun();
                result.columnShown(columns.first + j);
            }
        }
        for (const AxisStretch& stretch : layout.rows().stretches()) {
            if (stretch.gap) {
                letPendingEventsRun();
                reportFoldedRows(result, layout, stretch);
                // Progress moves past the folded rows, since stretch.last + 1 block rows are then
                // done.
                runFeedback().setProgressValue(int(stretch.last + 1));
                continue;
            }
            for (std::uint32_t i = stretch.first; i <= stretch.last; ++i) {
                const std::uint32_t r = rows.first + i;
                letPendingEventsRun();
                const bool left = ignored.contains(r);
                // Ignored rows are still started and ended so they appear in the drawing, only
                // without cells.
                result.rowStarted(r, left ? RowRole::LeftOut : RowRole::Compared);
                if (!left) {
                    layout.forEachDrawnCell(
                        i,
                        [&](std::uint32_t j) {
                            letPendingEventsRun();
                            const std::uint32_t c = columns.first + j;
                            compareCellTexts(sheet1.Cells(r, c), sheet2.Cells(r, c), text1, text2);
                            // The final false marks the cell as not a key cell, as against true in
                            // the keyed branch.
                            result.cellCompared({r, c, r, c, text1, text2, cellOutcome(text1, text2), false});
                        },
                        folded);
                }
                result.rowEnded();
                runFeedback().setProgressValue(int(i + 1));
            }
        }
    } else {
        // A column whose key-row values differ is replaced; without a key row
        // no column is shown.
        for (const AxisStretch& stretch : keyRow ? layout.columns().stretches() : std::vector<AxisStretch>()) {
            if (stretch.gap) {
                result.columnsFolded(columns.first + stretch.first, columns.first + stretch.last,
                                     stretch.last - stretch.first + 1);
                continue;
            }
            for (std::uint32_t j = stretch.first; j <= stretch.last; ++j) {
                const std::uint32_t c = columns.first + j;
                // The key-row cells decide the header: for example, "Price" in file 1 against
                // "Cost" in file 2 replaces the column, while a value missing on one side is not
                // Different and leaves the column shown.
                compareCellTexts(sheet1.Cells(*keyRow, c), sheet2.Cells(*keyRow, c), text1, text2);
                if (cellOutcome(text1, text2) == CellOutcome::Different)
                    result.columnReplaced(c);
                else
                    result.columnShown(c);
            }
        }
        // Only the identifying rows are compared, every cell of them a key cell.
        for (const AxisStretch& stretch : layout.rows().stretches()) {
            if (stretch.gap) {
                reportFoldedRows(result, layout, stretch);
                continue;
            }
            for (std::uint32_t i = stretch.first; i <= stretch.last; ++i) {
                const std::uint32_t r = rows.first + i;
                // Rows that are not identifying are drawn as left out, with no cells.
                const bool compared = isIdentifying(r);
                result.rowStarted(r, compared ? RowRole::Compared : RowRole::LeftOut);
                if (compared) {
                    layout.forEachDrawnCell(
                        i,
                        [&](std::uint32_t j) {
                            const std::uint32_t c = columns.first + j;
                            compareCellTexts(sheet1.Cells(r, c), sheet2.Cells(r, c), text1, text2);
                            result.cellCompared({r, c, r, c, text1, text2, cellOutcome(text1, text2), true});
                        },
                        folded);
                }
                result.rowEnded();
            }
        }
    }
    result.blockEnded();
    result.comparisonEnded();
    closeExcelFiles();
    result.runEnded({});
}

} // namespace duolex
