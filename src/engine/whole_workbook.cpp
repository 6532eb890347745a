#include "engine/whole_workbook.h"

#include "common/error_trap.h"
#include "common/failure.h"
#include "common/run_feedback.h"
#include "engine/aligned_block.h"
#include "engine/block_layout.h"
#include "engine/cell_text.h"
#include "engine/sheet_pair.h"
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

void DoItByFile(const ComparisonRequest& request, ComparisonSink& result)
{
    SpreadsheetSession& session = spreadsheetSession();
    ErrorTrap trap("Excel1", "DoItByFile");
    const QString& path1 = request.FilePath1;
    const QString& path2 = request.FilePath2;

    trap.run(100, [&] { result.runStarted(request); });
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
        ComparedBlock block;
        block.sheet1 = side1->name();
        block.sheet2 = side2->name();
        block.inFile1 = side1->exists();
        block.inFile2 = side2->exists();
        if (!block.inFile2)
            unpaired << unpairedSheetNotice(k, block.sheetName(), path1, path2);
        if (!block.inFile1)
            unpaired << unpairedSheetNotice(k, block.sheetName(), path2, path1);

        std::uint32_t rows = 0, columns = 0;
        trap.run(110, [&] { rows = std::max(side1->lastUsedRow(), side2->lastUsedRow()); });
        trap.run(114, [&] { columns = std::max(side1->lastUsedColumn(), side2->lastUsedColumn()); });
        std::optional<BlockLayout> layout;
        const bool laidOut = trap.run(118, [&] {
            layout.emplace(BlockSide{side1->cells()}, BlockSide{side2->cells()}, rows, columns);
        });
        if (!laidOut)
            continue;
        describeLayout(block, *layout);
        // Rows and columns aligned where asked for, in a sheet that both files have.
        std::optional<AlignedBlock> aligned;
        if ((request.AlignRows || request.AlignColumns) && side1->cells() && side2->cells()) {
            if (!alignable(*layout))
                unpaired << unalignedNotice(block.sheetName());
            else if (!trap.run(118, [&] {
                    std::vector<std::uint32_t> sheetColumns(columns);
                    for (std::uint32_t j = 0; j < columns; ++j)
                        sheetColumns[j] = j + 1;
                    aligned.emplace(AlignedBlock::Side{side1->cells()}, AlignedBlock::Side{side2->cells()}, rows,
                                    std::move(sheetColumns));
                    if (request.AlignColumns)
                        aligned->alignColumns({}, request.AlignRows);
                    if (request.AlignRows)
                        aligned->alignRows({});
                    aligned->describe(block);
                }))
                aligned.reset();
        }
        trap.run(120, [&] { result.blockStarted(block); });
        if (aligned) {
            if (rows >= 1) // 132
                trap.run(134, [&] { runFeedback().setProgressMaximum(int(rows)); });
            trap.run(136, [&] {
                aligned->report(
                    result, [](std::uint32_t) { return false; },
                    [&](std::uint32_t done) {
                        letPendingEventsRun();
                        runFeedback().setProgressValue(int(done));
                    });
            });
            trap.run(176, [&] { result.blockEnded(); });
            continue;
        }
        trap.run(122, [&] { reportColumns(result, *layout); });
        if (rows >= 1) // 132
            trap.run(134, [&] { runFeedback().setProgressMaximum(int(rows)); });

        QString text1, text2;
        const auto compareCell = [&](std::uint32_t r, std::uint32_t j) {
            const std::uint32_t c = j + 1;
            trap.run(144, [&] { runFeedback().showBusyPointer(); });
            CellOutcome outcome = CellOutcome::Equal;
            if (!trap.run(150, [&] {
                    compareCellTexts(side1->cell(r, c), side2->cell(r, c), text1, text2);
                    outcome = cellOutcome(text1, text2);
                }))
                return;
            // The statement of each outcome: the report row and the drawing cell it gets.
            const int line = outcome == CellOutcome::MissingInFile2   ? 154
                             : outcome == CellOutcome::MissingInFile1 ? 160
                             : outcome == CellOutcome::Different      ? 164
                                                                      : 168;
            trap.run(line, [&] { result.cellCompared({r, c, r, c, text1, text2, outcome, false}); });
        };
        const auto foldedCells = [&](std::uint32_t first, std::uint32_t last, std::uint32_t span) {
            trap.run(168, [&] { reportFoldedCells(result, *layout, first, last, span); });
        };
        for (const AxisStretch& stretch : layout->rows().stretches()) {
            if (stretch.gap) {
                trap.run(138, letPendingEventsRun);
                trap.run(140, [&] { reportFoldedRows(result, *layout, stretch); });
                trap.run(172, [&] { runFeedback().setProgressValue(int(stretch.last + 1)); });
                continue;
            }
            for (std::uint32_t i = stretch.first; i <= stretch.last; ++i) {
                const std::uint32_t r = i + 1;
                trap.run(138, letPendingEventsRun);
                trap.run(140, [&] { result.rowStarted(r, RowRole::Compared); });
                layout->forEachDrawnCell(
                    i, [&](std::uint32_t j) { compareCell(r, j); }, foldedCells);
                trap.run(170, [&] { result.rowEnded(); });
                trap.run(172, [&] { runFeedback().setProgressValue(int(r)); });
            }
        }
        trap.run(176, [&] { result.blockEnded(); });
    }
    trap.run(180, [&] { runFeedback().restorePointer(); });
    // The listeners publish what they made of the results.
    trap.run(182, [&] {
        for (const QStringList& notices :
             {readerNotices(session.Book1, path1), readerNotices(session.Book2, path2), unpaired})
            for (const QString& notice : notices)
                result.notice(notice);
        result.comparisonEnded();
    });
    trap.run(194, [] { setAlertsOff(1); });
    trap.run(196, [] { closeWorkbooksOf(1); });
    trap.run(198, [] { quitInstance(1); });
    trap.run(200, [] { clearWorkbook(1); });
    trap.run(202, [] { clearInstance(1); });
    trap.run(204, [] { setAlertsOff(2); });
    trap.run(206, [] { closeWorkbooksOf(2); });
    trap.run(208, [] { quitInstance(2); });
    trap.run(210, [] { clearWorkbook(2); });
    trap.run(212, [] { clearInstance(2); });
    trap.run(214, letPendingEventsRun);
    trap.run(216, letPendingEventsRun);
    const RunEnd end{trap.failures()};
    trap.run(218, [&] { result.runEnded(end); });
}

} // namespace duolex
