#include "engine/row_keyed_comparison.h"

#include "common/run_feedback.h"
#include "engine/area_bounds.h"
#include "engine/area_list.h"
#include "engine/block_layout.h"
#include "engine/cell_address.h"
#include "engine/cell_text.h"
#include "engine/compared_cell.h"
#include "engine/sheet_pair.h"
#include "report/report_pieces.h"
#include "report/report_writer.h"
#include "spreadsheet/spreadsheet_session.h"
#include "workbook/cell_reference.h"

#include <vector>

namespace duolex {
void RowKeyedComparison(const ComparisonRequest& request)
{
    SpreadsheetSession& session = spreadsheetSession();
    const Sheet sheet1 = chosenSheet(session.Book1, request.effectiveSheet1(), 1);
    const Sheet sheet2 = chosenSheet(session.Book2, request.effectiveSheet2(), 2);
    const AreaList ignored = AreaList::parse(request.IgnoreColumns, AreaList::Kind::Columns, QStringLiteral("Ignore columns"));
    const AreaList identifying =
        AreaList::parse(request.IdentifyingColumns, AreaList::Kind::Columns, QStringLiteral("Identifying columns"));

    const AreaSpan columns = columnSpanOf(request.Range1);
    const AreaSpan rows =
        typedBounds(request.StartColumn, request.EndColumn, true, lastUsedRowOf(sheet1, sheet2));
    const std::uint32_t rowCount = rows.last >= rows.first ? rows.count() : 0;
    const std::uint32_t columnCount = columns.count();
    requireArea(sheet1, sheet2, rows, columns);

    // The block's columns are the span's columns that are not ignored.
    std::vector<std::uint32_t> included;
    for (std::uint32_t c = columns.first; c <= columns.last; ++c)
        if (!ignored.contains(c))
            included.push_back(c);
    const std::uint32_t includedCount = std::uint32_t(included.size());
    const BlockLayout layout({&sheet1, rows.first}, {&sheet2, rows.first}, rowCount, includedCount, included);
    std::vector<bool> identifies(includedCount);
    for (std::uint32_t j = 0; j < includedCount; ++j)
        identifies[j] = identifying.contains(included[j]);
    const std::vector<QString> letters = drawnColumnLetters(layout);
    const bool keyed = !identifying.isEmpty();

    ReportTexts texts;
    QString& body = texts.VisualizedBody;
    pieces::areasText(texts.AreasText, pieces::KeyedBy::Rows,
                      {sheet1.name(), sheet2.name(), columnLetters(columns.first), columnLetters(columns.last),
                       rows.first, rows.last, request.IdentifyingColumns, request.IgnoreColumns});
    pieces::rowsTableHead(body, QString::number(rows.first), QString::number(rows.last), columnCount,
                          layout.extent());
    pieces::cornerCell(body);
    drawColumnHeaders(body, layout, letters);
    if (rowCount > 0)
        runFeedback().setProgressMaximum(int(rowCount));
    pieces::reportTableStart(texts.ReportRows);

    ComparedCellWriter writer(texts, request.FilePath1, request.FilePath2, sheet1.name(), sheet2.name());
    const QString rowAnchorPrefix =
        request.FilePath1 + QLatin1Char('!') + sheet1.name() + QLatin1Char('!') + GetExcelColumn(0);
    std::vector<QString> texts1(includedCount), texts2(includedCount);
    QString added, removed;
    for (const AxisStretch& stretch : layout.rows().stretches()) {
        if (stretch.gap) {
            drawGapRow(body, layout, stretch);
            pieces::rowStart(texts.ReportRows);
            runFeedback().setProgressValue(int(stretch.last + 1));
            continue;
        }
        for (std::uint32_t i = stretch.first; i <= stretch.last; ++i) {
            const std::uint32_t r = rows.first + i;
            pieces::rowStart(body);
            pieces::rowStart(texts.ReportRows);
            const auto gapIn = [&](QString& out) {
                return [&](std::uint32_t first, std::uint32_t last, std::uint32_t span) {
                    drawGapCell(out, layout, first, last, span);
                };
            };

            // The identifying values decide whether the pair is the same record.
            bool keyDiffers = false;
            if (keyed) {
                layout.forEachDrawnCell(
                    i,
                    [&](std::uint32_t j) {
                        if (!identifies[j])
                            return;
                        compareCellTexts(sheet1.Cells(r, included[j]), sheet2.Cells(r, included[j]), texts1[j],
                                         texts2[j]);
                        keyDiffers = keyDiffers || texts1[j] != texts2[j];
                    },
                    [](std::uint32_t, std::uint32_t, std::uint32_t) {});
            }

            if (!keyed) {
                pieces::rowHeaderCell(body, r);
                layout.forEachDrawnCell(
                    i,
                    [&](std::uint32_t j) {
                        const std::uint32_t c = included[j];
                        compareCellTexts(sheet1.Cells(r, c), sheet2.Cells(r, c), texts1[j], texts2[j]);
                        writer.write(texts1[j], texts2[j], {r, c, r, c});
                    },
                    gapIn(body));
            } else if (!keyDiffers) {
                // The same record: drawn once with file 1's values, nothing reported.
                pieces::rowHeaderCell(body, r);
                layout.forEachDrawnCell(
                    i,
                    [&](std::uint32_t j) {
                        if (!identifies[j])
                            texts1[j] = CompareCellText(sheet1.Cells(r, included[j]));
                        pieces::equalCell(body, texts1[j]);
                    },
                    gapIn(body));
            } else {
                // Another record: file 1's row as added, file 2's identifying values as removed.
                added.clear();
                removed.clear();
                const QString rowName = rowAnchorPrefix + QString::number(r);
                pieces::addedCell(added, rowName, QString::number(r));
                pieces::removedCell(removed, rowName, QString::number(r));
                layout.forEachDrawnCell(
                    i,
                    [&](std::uint32_t j) {
                        const std::uint32_t c = included[j];
                        if (!identifies[j]) {
                            const QString text1 = CompareCellText(sheet1.Cells(r, c));
                            pieces::equalCell(added, text1);
                            pieces::equalCell(removed, text1);
                            return;
                        }
                        const QString& text1 = texts1[j];
                        const QString& text2 = texts2[j];
                        const QString anchor = writer.anchor(r, c);
                        switch (cellOutcome(text1, text2)) {
                        case CellOutcome::Equal:
                            pieces::equalCell(added, text1);
                            pieces::equalCell(removed, text1);
                            break;
                        case CellOutcome::MissingInFile2:
                            pieces::missingValueRow(texts, request.FilePath2, anchor);
                            pieces::equalCell(added, text1);
                            pieces::equalCell(removed, text2);
                            break;
                        case CellOutcome::MissingInFile1:
                            pieces::missingValueRow(texts, request.FilePath1, anchor);
                            pieces::equalCell(added, text2);
                            pieces::equalCell(removed, text1);
                            break;
                        case CellOutcome::Different:
                            pieces::differentValueRow(texts, anchor, text1, text2);
                            pieces::equalCell(added, text1);
                            pieces::equalCell(removed, text2);
                            break;
                        }
                    },
                    [&](std::uint32_t first, std::uint32_t last, std::uint32_t span) {
                        drawGapCell(added, layout, first, last, span);
                        drawGapCell(removed, layout, first, last, span);
                    });
                body += added;
                pieces::rowEnd(body);
                body += removed;
            }
            runFeedback().setProgressValue(int(i + 1));
        }
    }
    pieces::tableEnd(body);
    pieces::tableEnd(texts.ReportRows);

    publishDocuments(texts, request.FilePath1, request.FilePath2);
    closeExcelFiles();
}

} // namespace duolex
