#include "engine/range_comparison.h"

#include "common/run_feedback.h"
#include "engine/block_layout.h"
#include "engine/cell_text.h"
#include "engine/sheet_pair.h"
#include "spreadsheet/cell_range.h"
#include "spreadsheet/spreadsheet_session.h"
#include "spreadsheet/workbook.h"

#include <algorithm>

namespace duolex {
namespace {

// The area a range text names on its sheet; its first area when it has several.
// An area of whole rows or columns ends where the used cells of both sheets do,
// since every cell beyond is empty on both sides.
RangeArea namedArea(const Sheet& sheet, const QString& text, const Sheet& other)
{
    RangeArea area = sheet.Range(text).areas().front();
    const SheetLimits limits = sheet.workbook().limits();
    if (area.lastRow == limits.rows)
        area.lastRow = std::max(area.firstRow, lastUsedRowOf(sheet, other));
    if (area.lastColumn == limits.columns)
        area.lastColumn = std::max(area.firstColumn, lastUsedColumnOf(sheet, other));
    return area;
}

// Both sheets' used ranges together, the same area on both sides.
RangeArea usedArea(const Sheet& sheet1, const Sheet& sheet2)
{
    const RangeArea a = sheet1.UsedRange().areas().front();
    const RangeArea b = sheet2.UsedRange().areas().front();
    return {std::min(a.firstRow, b.firstRow), std::min(a.firstColumn, b.firstColumn), std::max(a.lastRow, b.lastRow),
            std::max(a.lastColumn, b.lastColumn)};
}

} // namespace

void RangeComparison(const ComparisonRequest& request, ComparisonSink& result)
{
    result.runStarted(request);
    SpreadsheetSession& session = spreadsheetSession();
    const Sheet sheet1 = chosenSheet(session.Book1, request.effectiveSheet1(), 1);
    const Sheet sheet2 = chosenSheet(session.Book2, request.effectiveSheet2(), 2);

    RangeArea area1, area2;
    if (request.Range1.trimmed().isEmpty() && request.Range2.trimmed().isEmpty()) {
        area1 = area2 = usedArea(sheet1, sheet2);
    } else {
        area1 = namedArea(sheet1, request.effectiveRange1(), sheet2);
        area2 = namedArea(sheet2, request.effectiveRange2(), sheet1);
    }
    const std::uint32_t rows = std::max(area1.rowCount(), area2.rowCount());
    const std::uint32_t columns = std::max(area1.columnCount(), area2.columnCount());

    // Each side reads its own block: one beyond the sheet's last row or column fails here, before anything is drawn.
    sheet1.Cells(std::int64_t(area1.firstRow) + rows - 1, std::int64_t(area1.firstColumn) + columns - 1);
    sheet2.Cells(std::int64_t(area2.firstRow) + rows - 1, std::int64_t(area2.firstColumn) + columns - 1);
    const BlockLayout layout({&sheet1, area1.firstRow, area1.firstColumn}, {&sheet2, area2.firstRow, area2.firstColumn},
                             rows, columns);

    ComparedBlock block;
    block.sheet1 = sheet1.name();
    block.sheet2 = sheet2.name();
    block.firstRow1 = area1.firstRow;
    block.firstColumn1 = area1.firstColumn;
    block.firstRow2 = area2.firstRow;
    block.firstColumn2 = area2.firstColumn;
    describeLayout(block, layout);
    result.blockStarted(block);
    reportColumns(result, layout);
    if (rows >= 1)
        runFeedback().setProgressMaximum(int(rows));

    QString text1, text2;
    for (const AxisStretch& stretch : layout.rows().stretches()) {
        if (stretch.gap) {
            reportFoldedRows(result, layout, stretch);
            runFeedback().setProgressValue(int(stretch.last + 1));
            continue;
        }
        for (std::uint32_t i = stretch.first; i <= stretch.last; ++i) {
            const std::uint32_t row1 = area1.firstRow + i;
            const std::uint32_t row2 = area2.firstRow + i;
            result.rowStarted(row1, RowRole::Compared);
            layout.forEachDrawnCell(
                i,
                [&](std::uint32_t j) {
                    const std::uint32_t column1 = area1.firstColumn + j;
                    const std::uint32_t column2 = area2.firstColumn + j;
                    compareCellTexts(sheet1.Cells(row1, column1), sheet2.Cells(row2, column2), text1, text2);
                    result.cellCompared(
                        {row1, column1, row2, column2, text1, text2, cellOutcome(text1, text2), false});
                },
                [&](std::uint32_t first, std::uint32_t last, std::uint32_t span) {
                    reportFoldedCells(result, layout, first, last, span);
                });
            result.rowEnded();
            runFeedback().setProgressValue(int(i + 1));
        }
    }
    result.blockEnded();
    result.comparisonEnded();
    closeExcelFiles();
    result.runEnded({});
}

} // namespace duolex
