/*
 * Compares a sheet pair from the open spreadsheet session, each row against the row with the same
 * number, over the columns that are not ignored. When rows are to be aligned and the layout allows
 * it, the work goes to AlignedBlock, pairing by key columns or by content, and returns early.
 * Otherwise the layout's row stretches are walked and gaps are reported folded. Each drawn row is
 * either compared cell by cell or, with identifying columns, has only its key cells compared and
 * file 1's other values shown. Both paths close the Excel files before ending the run.
 */
#include "engine/row_keyed_comparison.h"

#include "common/run_feedback.h"
#include "engine/aligned_block.h"
#include "engine/area_bounds.h"
#include "engine/area_list.h"
#include "engine/block_layout.h"
#include "engine/cell_text.h"
#include "engine/sheet_pair.h"
#include "spreadsheet/spreadsheet_session.h"

#include <vector>

namespace duolex {

void RowKeyedComparison(const ComparisonRequest& request, ComparisonSink& result)
{
    result.runStarted(request);
    SpreadsheetSession& session = spreadsheetSession();
    const Sheet sheet1 = chosenSheet(session.Book1, request.effectiveSheet1(), 1);
    const Sheet sheet2 = chosenSheet(session.Book2, request.effectiveSheet2(), 2);
    const AreaList ignored =
        AreaList::parse(request.IgnoreColumns, AreaList::Kind::Columns, QStringLiteral("Ignore columns"));
    const AreaList identifying =
        AreaList::parse(request.IdentifyingColumns, AreaList::Kind::Columns, QStringLiteral("Identifying columns"));

    const AreaSpan columns = columnSpanOf(request.Range1);
    // StartColumn and EndColumn are read as row bounds, and the last used row of either sheet is
    // passed as the fallback.
    const AreaSpan rows = typedBounds(request.StartColumn, request.EndColumn, true, lastUsedRowOf(sheet1, sheet2));
    requireArea(sheet1, sheet2, rows, columns);

    // The block's columns are the span's columns that are not ignored.
    std::vector<std::uint32_t> included;
    // For example, a span of columns 2..6 with column 4 ignored gives included = {2, 3, 5, 6}, so
    // block column j stands for sheet column included[j].
    for (std::uint32_t c = columns.first; c <= columns.last; ++c)
        if (!ignored.contains(c))
            included.push_back(c);
    const std::uint32_t includedCount = std::uint32_t(included.size());
    // Both sides start at rows.first, so block row i is sheet row rows.first + i in each file.
    const BlockLayout layout({&sheet1, rows.first}, {&sheet2, rows.first}, rows.count(), includedCount, included);
    std::vector<bool> identifies(includedCount);
    for (std::uint32_t j = 0; j < includedCount; ++j)
        identifies[j] = identifying.contains(included[j]);
    // This tests the parsed list, not identifies. An identifying column that is also ignored still
    // makes the run keyed, and its rows then all come out as the same record.
    const bool keyed = !identifying.isEmpty();

    // The lists say what was used: one of blanks and separators names nothing.
    ComparedBlock block = keyedBlock(BlockKind::Rows, sheet1, sheet2, rows, columns,
                                     keyed ? request.IdentifyingColumns : QString(),
                                     ignored.isEmpty() ? QString() : request.IgnoreColumns, layout);
    if (request.AlignRows) {
        // Rows paired by their identifying values, or by content, and every
        // cell of a pair compared.
        if (!alignable(layout)) {
            // After the notice the code falls through to the plain row-by-row comparison below.
            result.notice(unalignedNotice(block.sheet1));
        } else {
            // keyColumns holds sheet column numbers, not block indices, and only for included
            // identifying columns. When it is empty, rows are paired by content.
            std::vector<std::uint32_t> keyColumns;
            for (std::uint32_t j = 0; j < includedCount; ++j)
                if (identifies[j])
                    keyColumns.push_back(included[j]);
            AlignedBlock aligned({&sheet1, rows.first}, {&sheet2, rows.first}, rows.count(), included,
                                 keyColumns.empty() ? AlignedBlock::Pairing::ByContent : AlignedBlock::Pairing::ByKey);
            aligned.alignRows(keyColumns);
            aligned.finish(block);
            block.keyed = false;
            result.blockStarted(block);
            runFeedback().setProgressMaximum(int(rows.count()));
            aligned.report(result, [](std::uint32_t done) { runFeedback().setProgressValue(int(done)); });
            result.blockEnded();
            result.comparisonEnded();
            // The early return skips the plain path's tail, so it repeats the closing and ending
            // steps here.
            closeExcelFiles();
            result.runEnded({});
            return;
        }
    }
    result.blockStarted(block);
    reportColumns(result, layout);
    runFeedback().setProgressMaximum(int(rows.count()));

    // none is file 2's text for uncompared cells. texts1 and texts2 hold one text per block column
    // and are reused from row to row, so a keyed row's first pass fills them and the second pass
    // reports them without reading those cells again.
    const QString none;
    std::vector<QString> texts1(includedCount), texts2(includedCount);
    QString shown;
    // Passed as forEachDrawnCell's second callback, to report the cells the layout does not draw.
    const auto folded = [&](std::uint32_t first, std::uint32_t last, std::uint32_t span) {
        reportFoldedCells(result, layout, first, last, span);
    };
    // A gap stretch is reported as one folded run, and progress jumps to just past its last row.
    for (const AxisStretch& stretch : layout.rows().stretches()) {
        if (stretch.gap) {
            reportFoldedRows(result, layout, stretch);
            runFeedback().setProgressValue(int(stretch.last + 1));
            continue;
        }
        for (std::uint32_t i = stretch.first; i <= stretch.last; ++i) {
            const std::uint32_t r = rows.first + i;
            if (!keyed) {
                // Without keys, every drawn cell is compared at the same row and column in both
                // files.
                result.rowStarted(r, RowRole::Compared);
                layout.forEachDrawnCell(
                    i,
                    [&](std::uint32_t j) {
                        const std::uint32_t c = included[j];
                        compareCellTexts(sheet1.Cells(r, c), sheet2.Cells(r, c), texts1[j], texts2[j]);
                        result.cellCompared({r, c, r, c, texts1[j], texts2[j], cellOutcome(texts1[j], texts2[j]),
                                             false});
                    },
                    folded);
                result.rowEnded();
                runFeedback().setProgressValue(int(i + 1));
                continue;
            }
            // The identifying values decide whether the pair is the same record.
            bool keyDiffers = false;
            // The first pass only reads the identifying columns and reports nothing, with a no-op
            // fold callback, so the row's role is known before rowStarted.
            layout.forEachDrawnCell(
                i,
                [&](std::uint32_t j) {
                    if (!identifies[j])
                        return;
                    compareCellTexts(sheet1.Cells(r, included[j]), sheet2.Cells(r, included[j]), texts1[j],
                                     texts2[j]);
                    // One differing identifying value is enough to make the row another record.
                    keyDiffers = keyDiffers || texts1[j] != texts2[j];
                },
                [](std::uint32_t, std::uint32_t, std::uint32_t) {});
            // The same record is shown once with file 1's values; another one
            // as file 1's row removed and file 2's added, only its key compared.
            result.rowStarted(r, keyDiffers ? RowRole::OtherRecord : RowRole::SameRecord);
            // The second pass shows non-identifying cells with file 1's text, an empty file 2 text
            // and Uncompared. Identifying cells reuse the first pass's texts and carry true in the
            // last field.
            layout.forEachDrawnCell(
                i,
                [&](std::uint32_t j) {
                    const std::uint32_t c = included[j];
                    if (!identifies[j]) {
                        shown = CompareCellText(sheet1.Cells(r, c));
                        result.cellCompared({r, c, r, c, shown, none, CellOutcome::Uncompared, false});
                        return;
                    }
                    result.cellCompared(
                        {r, c, r, c, texts1[j], texts2[j], cellOutcome(texts1[j], texts2[j]), true});
                },
                folded);
            result.rowEnded();
            // Progress counts block rows done, against the maximum of rows.count() set earlier.
            runFeedback().setProgressValue(int(i + 1));
        }
    }
    result.blockEnded();
    result.comparisonEnded();
    closeExcelFiles();
    result.runEnded({});
}

} // namespace duolex
