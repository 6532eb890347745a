#include "engine/row_keyed_comparison.h"

#include "common/run_feedback.h"
#include "engine/area_bounds.h"
#include "engine/area_list.h"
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
namespace {

enum class ColumnRole : unsigned char { Ignored, Included, Identifying };

} // namespace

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

    // Roles and letters of the compared columns, by offset from the first.
    std::vector<ColumnRole> roles(columnCount);
    std::vector<QString> letters(columnCount);
    for (std::uint32_t j = 0; j < columnCount; ++j) {
        const std::uint32_t c = columns.first + j;
        letters[j] = columnLetters(c);
        roles[j] = ignored.contains(c)       ? ColumnRole::Ignored
                   : identifying.contains(c) ? ColumnRole::Identifying
                                             : ColumnRole::Included;
    }
    const bool keyed = !identifying.isEmpty();

    ReportTexts texts;
    QString& body = texts.VisualizedBody;
    pieces::areasText(texts.AreasText, pieces::KeyedBy::Rows,
                      {sheet1.name(), sheet2.name(), columnLetters(columns.first), columnLetters(columns.last),
                       rows.first, rows.last, request.IdentifyingColumns, request.IgnoreColumns});
    pieces::rowsTableHead(body, QString::number(rows.first), QString::number(rows.last), columnCount);
    pieces::cornerCell(body);
    for (std::uint32_t j = 0; j < columnCount; ++j)
        if (roles[j] != ColumnRole::Ignored)
            pieces::columnHeaderCell(body, letters[j]);
    if (rowCount > 0)
        runFeedback().setProgressMaximum(int(rowCount));
    pieces::reportTableStart(texts.ReportRows);

    ComparedCellWriter writer(texts, request.FilePath1, request.FilePath2, sheet1.name(), sheet2.name());
    const QString rowAnchorPrefix =
        request.FilePath1 + QLatin1Char('!') + sheet1.name() + QLatin1Char('!') + GetExcelColumn(0);
    std::vector<QString> texts1(columnCount), texts2(columnCount);
    QString added, removed;
    for (std::uint32_t i = 0; i < rowCount; ++i) {
        const std::uint32_t r = rows.first + i;
        pieces::rowStart(body);
        pieces::rowStart(texts.ReportRows);

        // The identifying values decide whether the pair is the same record.
        bool keyDiffers = false;
        for (std::uint32_t j = 0; keyed && j < columnCount; ++j) {
            if (roles[j] != ColumnRole::Identifying)
                continue;
            const std::uint32_t c = columns.first + j;
            compareCellTexts(sheet1.Cells(r, c), sheet2.Cells(r, c), texts1[j], texts2[j]);
            keyDiffers = keyDiffers || texts1[j] != texts2[j];
        }

        if (!keyed) {
            pieces::rowHeaderCell(body, r);
            for (std::uint32_t j = 0; j < columnCount; ++j) {
                if (roles[j] == ColumnRole::Ignored)
                    continue;
                const std::uint32_t c = columns.first + j;
                compareCellTexts(sheet1.Cells(r, c), sheet2.Cells(r, c), texts1[j], texts2[j]);
                writer.write(texts1[j], texts2[j], {r, c, r, c});
            }
        } else if (!keyDiffers) {
            // The same record: drawn once with file 1's values, nothing reported.
            pieces::rowHeaderCell(body, r);
            for (std::uint32_t j = 0; j < columnCount; ++j) {
                if (roles[j] == ColumnRole::Included)
                    texts1[j] = CompareCellText(sheet1.Cells(r, columns.first + j));
                if (roles[j] != ColumnRole::Ignored)
                    pieces::equalCell(body, texts1[j]);
            }
        } else {
            // Another record: file 1's row as added, file 2's identifying values as removed.
            added.clear();
            removed.clear();
            const QString rowName = rowAnchorPrefix + QString::number(r);
            pieces::addedCell(added, rowName, QString::number(r));
            pieces::removedCell(removed, rowName, QString::number(r));
            for (std::uint32_t j = 0; j < columnCount; ++j) {
                const std::uint32_t c = columns.first + j;
                if (roles[j] == ColumnRole::Included) {
                    const QString text1 = CompareCellText(sheet1.Cells(r, c));
                    pieces::equalCell(added, text1);
                    pieces::equalCell(removed, text1);
                    continue;
                }
                if (roles[j] != ColumnRole::Identifying)
                    continue;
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
            }
            body += added;
            pieces::rowEnd(body);
            body += removed;
        }
        runFeedback().setProgressValue(int(i + 1));
    }
    pieces::tableEnd(body);
    pieces::tableEnd(texts.ReportRows);

    publishDocuments(texts, request.FilePath1, request.FilePath2);
    closeExcelFiles();
}

} // namespace duolex
