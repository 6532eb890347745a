#include "engine/column_keyed_comparison.h"

#include "common/run_feedback.h"
#include "engine/area_bounds.h"
#include "engine/area_list.h"
#include "engine/block_layout.h"
#include "engine/cell_text.h"
#include "engine/compared_cell.h"
#include "engine/sheet_pair.h"
#include "report/report_pieces.h"
#include "report/report_writer.h"
#include "spreadsheet/spreadsheet_session.h"
#include "workbook/cell_reference.h"

#include <optional>
#include <vector>

namespace duolex {

void ColumnKeyedComparison(const ComparisonRequest& request)
{
    SpreadsheetSession& session = spreadsheetSession();
    const Sheet sheet1 = chosenSheet(session.Book1, request.effectiveSheet1(), 1);
    const Sheet sheet2 = chosenSheet(session.Book2, request.effectiveSheet2(), 2);
    const AreaList ignored = AreaList::parse(request.IgnoreColumns, AreaList::Kind::Rows, QStringLiteral("Ignore rows"));
    const AreaList identifyingList =
        AreaList::parse(request.IdentifyingColumns, AreaList::Kind::Rows, QStringLiteral("Identifying rows"));

    const AreaSpan rows = rowSpanOf(request.Range1);
    const AreaSpan columns =
        typedBounds(request.StartColumn, request.EndColumn, false, lastUsedColumnOf(sheet1, sheet2));
    const std::uint32_t rowCount = rows.count();
    const std::uint32_t columnCount = columns.last >= columns.first ? columns.count() : 0;
    requireArea(sheet1, sheet2, rows, columns);
    auto isIdentifying = [&](std::uint32_t r) { return identifyingList.contains(r) && !ignored.contains(r); };

    const BlockLayout layout({&sheet1, rows.first, columns.first}, {&sheet2, rows.first, columns.first}, rowCount,
                             columnCount);
    const std::vector<QString> letters = drawnColumnLetters(layout);

    ReportTexts texts;
    QString& body = texts.VisualizedBody;
    const QString lastColumnLetters = columnLetters(columns.last);
    pieces::areasText(texts.AreasText, pieces::KeyedBy::Columns,
                      {sheet1.name(), sheet2.name(), columnLetters(columns.first), lastColumnLetters, rows.first,
                       rows.last, request.IdentifyingColumns, request.IgnoreColumns});
    pieces::columnsTableHead(body, columnLetters(columns.first), lastColumnLetters, columnCount, layout.extent());
    if (rowCount > 0)
        runFeedback().setProgressMaximum(int(rowCount));
    pieces::reportTableStart(texts.ReportRows);

    ComparedCellWriter writer(texts, request.FilePath1, request.FilePath2, sheet1.name(), sheet2.name());
    const auto gapCell = [&](std::uint32_t first, std::uint32_t last, std::uint32_t span) {
        drawGapCell(body, layout, first, last, span);
    };
    QString text1, text2;
    if (identifyingList.isEmpty()) {
        letPendingEventsRun();
        pieces::cornerCell(body);
        for (const AxisStretch& stretch : layout.columns().stretches()) {
            if (stretch.gap) {
                letPendingEventsRun();
                pieces::gapColumnHeaderCell(body, columnLetters(columns.first + stretch.first),
                                            columnLetters(columns.first + stretch.last),
                                            stretch.last - stretch.first + 1);
                continue;
            }
            for (std::uint32_t j = stretch.first; j <= stretch.last; ++j) {
                letPendingEventsRun();
                pieces::columnHeaderCell(body, letters[j]);
            }
        }
        for (const AxisStretch& stretch : layout.rows().stretches()) {
            if (stretch.gap) {
                letPendingEventsRun();
                drawGapRow(body, layout, stretch);
                pieces::rowStart(texts.ReportRows);
                runFeedback().setProgressValue(int(stretch.last + 1));
                continue;
            }
            for (std::uint32_t i = stretch.first; i <= stretch.last; ++i) {
                const std::uint32_t r = rows.first + i;
                letPendingEventsRun();
                pieces::rowStart(body);
                pieces::rowStart(texts.ReportRows);
                if (!ignored.contains(r)) {
                    pieces::rowHeaderCell(body, r);
                    layout.forEachDrawnCell(
                        i,
                        [&](std::uint32_t j) {
                            letPendingEventsRun();
                            const std::uint32_t c = columns.first + j;
                            compareCellTexts(sheet1.Cells(r, c), sheet2.Cells(r, c), text1, text2);
                            writer.write(text1, text2, {r, c, r, c});
                        },
                        gapCell);
                }
                runFeedback().setProgressValue(int(i + 1));
            }
        }
    } else {
        // The key row: the first identifying row, the same for every column.
        const std::optional<std::uint32_t> keyRow = identifyingList.firstFrom(rows.first, rows.last, ignored);
        pieces::cornerCell(body);
        // Without a key row no column gets a header cell.
        for (const AxisStretch& stretch : keyRow ? layout.columns().stretches() : std::vector<AxisStretch>()) {
            if (stretch.gap) {
                pieces::gapColumnHeaderCell(body, columnLetters(columns.first + stretch.first),
                                            columnLetters(columns.first + stretch.last),
                                            stretch.last - stretch.first + 1);
                continue;
            }
            for (std::uint32_t j = stretch.first; j <= stretch.last; ++j) {
                const std::uint32_t c = columns.first + j;
                compareCellTexts(sheet1.Cells(*keyRow, c), sheet2.Cells(*keyRow, c), text1, text2);
                if (cellOutcome(text1, text2) == CellOutcome::Different) {
                    const QString name = request.FilePath1 + QLatin1Char('!') + sheet1.name() + QLatin1Char('!') +
                                         letters[j] + QString::number(*keyRow);
                    pieces::addedCell(body, name, letters[j]);
                    pieces::removedCell(body, name, letters[j]);
                } else {
                    pieces::columnHeaderCell(body, letters[j]);
                }
            }
        }
        // A column is split once one of its values differed; it keeps two table columns.
        std::vector<bool> split(columnCount, false);
        for (const AxisStretch& stretch : layout.rows().stretches()) {
            if (stretch.gap) {
                drawGapRow(body, layout, stretch);
                continue;
            }
            for (std::uint32_t i = stretch.first; i <= stretch.last; ++i) {
                const std::uint32_t r = rows.first + i;
                pieces::rowStart(body);
                if (!isIdentifying(r))
                    continue;
                pieces::rowHeaderCell(body, r);
                layout.forEachDrawnCell(
                    i,
                    [&](std::uint32_t j) {
                        const std::uint32_t c = columns.first + j;
                        compareCellTexts(sheet1.Cells(r, c), sheet2.Cells(r, c), text1, text2);
                        const CellForm form = split[j] ? CellForm::SpacerAndSplitChange : CellForm::SplitChange;
                        if (writer.write(text1, text2, {r, c, r, c}, form) == CellOutcome::Different)
                            split[j] = true;
                    },
                    gapCell);
            }
        }
    }
    pieces::tableEnd(body);
    pieces::tableEnd(texts.ReportRows);

    publishDocuments(texts, request.FilePath1, request.FilePath2);
    closeExcelFiles();
}

} // namespace duolex
