#include "engine/whole_workbook.h"
#include "common/failure.h"

#include "common/error_trap.h"
#include "common/notifier.h"
#include "common/run_feedback.h"
#include "engine/block_layout.h"
#include "engine/cell_text.h"
#include "engine/sheet_pair.h"
#include "report/report_pieces.h"
#include "report/report_writer.h"
#include "spreadsheet/spreadsheet_session.h"

#include <QDir>
#include <algorithm>

namespace duolex {
namespace {

QString nativePath(const QString& path) { return QDir::toNativeSeparators(path); }

// The notice for a sheet position that only one file has.
QString unpairedSheetNotice(int position, const QString& sheetName, const QString& holder, const QString& lacking)
{
    return QStringLiteral("The sheet \"%1\" (position %2) of \"%3\" has no counterpart in \"%4\": "
                          "it is compared with an empty sheet, and its values are reported as missing there.")
        .arg(quotedText(sheetName))
        .arg(position)
        .arg(nativePath(holder), nativePath(lacking));
}

// What the reader noticed about a file, each a sentence naming the file.
QStringList readerNotices(const std::shared_ptr<Workbook>& book, const QString& path)
{
    QStringList notices;
    if (book && !book->isClosed())
        for (const QString& notice : book->data().notices())
            notices << QStringLiteral("In \"%1\", %2.").arg(nativePath(path), notice);
    return notices;
}

} // namespace

void DoItByFile(const ComparisonRequest& request)
{
    SpreadsheetSession& session = spreadsheetSession();
    ErrorTrap trap("Excel1", "DoItByFile");
    ReportTexts texts;
    const QString& path1 = request.FilePath1;
    const QString& path2 = request.FilePath2;

    trap.run(100, [&] { texts.ReportRows.clear(); });
    trap.run(102, [&] { texts.VisualizedBody.clear(); });
    trap.run(104, [&] { runFeedback().showBusyPointer(); });

    int sheetCount = 0;
    trap.run(106, [&] {
        sheetCount = std::max(openWorkbook(session.Book1, 1).Sheets().count(),
                              openWorkbook(session.Book2, 2).Sheets().count());
    });
    QStringList unpaired;
    for (int k = 1; k <= sheetCount; ++k) {
        std::optional<ComparedSheet> side1, side2;
        trap.run(108, [&] {
            side1.emplace(sheetAt(openWorkbook(session.Book1, 1), k));
            side2.emplace(sheetAt(openWorkbook(session.Book2, 2), k));
        });
        if (!side1 || !side2)
            continue;
        // Anchors and headings name file 1's sheet, or file 2's where file 1 has none.
        const QString sheetName = side1->exists() ? side1->name() : side2->name();
        if (!side2->exists())
            unpaired << unpairedSheetNotice(k, sheetName, path1, path2);
        if (!side1->exists())
            unpaired << unpairedSheetNotice(k, sheetName, path2, path1);
        const QString lackingSheet1 = side1->exists() ? side1->name() : sheetName;
        const QString lackingSheet2 = side2->exists() ? side2->name() : sheetName;

        std::uint32_t rows = 0, columns = 0;
        trap.run(110, [&] { rows = std::max(side1->lastUsedRow(), side2->lastUsedRow()); });
        trap.run(114, [&] { columns = std::max(side1->lastUsedColumn(), side2->lastUsedColumn()); });
        std::optional<BlockLayout> layout;
        const bool laidOut = trap.run(118, [&] {
            layout.emplace(BlockSide{side1->cells()}, BlockSide{side2->cells()}, rows, columns);
        });
        if (!laidOut)
            continue;
        trap.run(120, [&] { pieces::sheetTableHead(texts.VisualizedBody, sheetName, columns, layout->extent()); });
        const std::vector<QString> letters = drawnColumnLetters(*layout);
        trap.run(122, [&] {
            pieces::cornerCell(texts.VisualizedBody);
            drawColumnHeaders(texts.VisualizedBody, *layout, letters);
        });
        if (rows >= 1) // 132
            trap.run(134, [&] { runFeedback().setProgressMaximum(int(rows)); });

        const QString anchorPrefix = sheetName + QLatin1Char('!');
        const auto compareCell = [&](std::uint32_t r, const QString& rowDigits, std::uint32_t j) {
            const std::uint32_t c = j + 1;
            trap.run(144, [&] { runFeedback().showBusyPointer(); });
            QString text1, text2;
            if (!trap.run(150, [&] { compareCellTexts(side1->cell(r, c), side2->cell(r, c), text1, text2); }))
                return;
            if (text1 == text2) {
                trap.run(168, [&] { pieces::equalCell(texts.VisualizedBody, text1); });
                return;
            }
            const QString cellName = letters[j] + rowDigits;
            const QString anchor = anchorPrefix + cellName;
            if (text2.isEmpty()) { // 152
                trap.run(154, [&] { pieces::missingValueRow(texts, path2, anchor); });
                trap.run(156, [&] {
                    pieces::missingValueCell(texts.VisualizedBody, path2, lackingSheet2, cellName, anchor, text1);
                });
            } else if (text1.isEmpty()) { // 158
                trap.run(160, [&] { pieces::missingValueRow(texts, path1, anchor); });
                trap.run(162, [&] {
                    pieces::missingValueCell(texts.VisualizedBody, path1, lackingSheet1, cellName, anchor, text2);
                });
            } else {
                trap.run(164, [&] { pieces::differentValueRow(texts, anchor, text1, text2); });
                trap.run(166, [&] { pieces::changedCell(texts.VisualizedBody, anchor, text1, text2); });
            }
        };
        const auto gapCell = [&](std::uint32_t first, std::uint32_t last, std::uint32_t span) {
            trap.run(168, [&] { drawGapCell(texts.VisualizedBody, *layout, first, last, span); });
        };
        for (const AxisStretch& stretch : layout->rows().stretches()) {
            if (stretch.gap) {
                trap.run(138, letPendingEventsRun);
                trap.run(140, [&] { drawGapRow(texts.VisualizedBody, *layout, stretch); });
                trap.run(172, [&] { runFeedback().setProgressValue(int(stretch.last + 1)); });
                continue;
            }
            for (std::uint32_t i = stretch.first; i <= stretch.last; ++i) {
                const std::uint32_t r = i + 1;
                trap.run(138, letPendingEventsRun);
                trap.run(140, [&] { pieces::rowStart(texts.VisualizedBody); });
                trap.run(146, [&] { pieces::rowHeaderCell(texts.VisualizedBody, r); });
                const QString rowDigits = QString::number(r);
                layout->forEachDrawnCell(
                    i, [&](std::uint32_t j) { compareCell(r, rowDigits, j); }, gapCell);
                trap.run(172, [&] { runFeedback().setProgressValue(int(r)); });
            }
        }
        trap.run(176, [&] { pieces::tableEnd(texts.VisualizedBody); });
    }
    trap.run(180, [&] { runFeedback().restorePointer(); });
    const QStringList notices = readerNotices(session.Book1, path1) + readerNotices(session.Book2, path2) + unpaired;
    if (!notices.isEmpty())
        showPlainNotice(notices.join(QLatin1Char('\n')));

    int line = 182;
    for (const auto& step : publishingSteps(texts, path1, path2)) {
        trap.run(line, step);
        line += 2;
    }
    line = 194;
    for (const auto& step : closeExcelFilesSteps()) {
        trap.run(line, step);
        line += 2;
    }
}

} // namespace duolex
