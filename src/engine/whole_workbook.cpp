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
#include <memory>
#include <optional>
#include <vector>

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

// One sheet pair of the run, ready to be reported.
struct SheetPlan {
    std::optional<ComparedSheet> side1;
    std::optional<ComparedSheet> side2;
    ComparedBlock block;
    std::uint32_t rows = 0;
    std::optional<BlockLayout> layout;
    std::optional<AlignedBlock> aligned;
};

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
    const bool aligning = request.AlignRows || request.AlignColumns;
    // Sheet k's pair, its block and its layout, and the block aligned where
    // asked for, in a sheet that both files have; none when a statement failed.
    const auto planSheet = [&](int k) -> std::unique_ptr<SheetPlan> {
        auto plan = std::make_unique<SheetPlan>();
        trap.run(108, [&] {
            plan->side1.emplace(sheetAt(openWorkbook(session.Book1, 1), k));
            plan->side2.emplace(sheetAt(openWorkbook(session.Book2, 2), k));
        });
        if (!plan->side1 || !plan->side2)
            return nullptr;
        const ComparedSheet& side1 = *plan->side1;
        const ComparedSheet& side2 = *plan->side2;
        ComparedBlock& block = plan->block;
        block.sheet1 = side1.name();
        block.sheet2 = side2.name();
        block.inFile1 = side1.exists();
        block.inFile2 = side2.exists();
        if (!block.inFile2)
            unpaired << unpairedSheetNotice(k, block.sheetName(), path1, path2);
        if (!block.inFile1)
            unpaired << unpairedSheetNotice(k, block.sheetName(), path2, path1);

        std::uint32_t columns = 0;
        trap.run(110, [&] { plan->rows = std::max(side1.lastUsedRow(), side2.lastUsedRow()); });
        trap.run(114, [&] { columns = std::max(side1.lastUsedColumn(), side2.lastUsedColumn()); });
        const bool laidOut = trap.run(118, [&] {
            plan->layout.emplace(BlockSide{side1.cells()}, BlockSide{side2.cells()}, plan->rows, columns);
        });
        if (!laidOut)
            return nullptr;
        describeLayout(block, *plan->layout);
        if (!aligning || !side1.cells() || !side2.cells())
            return plan;
        if (!alignable(*plan->layout)) {
            unpaired << unalignedNotice(block.sheetName());
            return plan;
        }
        if (!trap.run(118, [&] {
                std::vector<std::uint32_t> sheetColumns(columns);
                for (std::uint32_t j = 0; j < columns; ++j)
                    sheetColumns[j] = j + 1;
                AlignedBlock& aligned = plan->aligned.emplace(AlignedBlock::Side{side1.cells()},
                                                              AlignedBlock::Side{side2.cells()}, plan->rows,
                                                              std::move(sheetColumns), AlignedBlock::Pairing::ByContent);
                if (request.AlignColumns)
                    aligned.alignColumns({}, request.AlignRows);
                if (request.AlignRows)
                    aligned.alignRows({});
                aligned.finish(block);
            }))
            plan->aligned.reset();
        return plan;
    };

    const auto reportSheet = [&](const SheetPlan& plan) {
        const ComparedSheet& side1 = *plan.side1;
        const ComparedSheet& side2 = *plan.side2;
        const BlockLayout& layout = *plan.layout;
        const std::uint32_t rows = plan.rows;
        trap.run(120, [&] { result.blockStarted(plan.block); });
        if (plan.aligned) {
            if (rows >= 1) // 132
                trap.run(134, [&] { runFeedback().setProgressMaximum(int(rows)); });
            trap.run(136, [&] {
                plan.aligned->report(result, [&](std::uint32_t done) {
                    letPendingEventsRun();
                    runFeedback().setProgressValue(int(done));
                });
            });
            trap.run(176, [&] { result.blockEnded(); });
            return;
        }
        trap.run(122, [&] { reportColumns(result, layout); });
        if (rows >= 1) // 132
            trap.run(134, [&] { runFeedback().setProgressMaximum(int(rows)); });

        QString text1, text2;
        const auto compareCell = [&](std::uint32_t r, std::uint32_t j) {
            const std::uint32_t c = j + 1;
            trap.run(144, [&] { runFeedback().showBusyPointer(); });
            CellOutcome outcome = CellOutcome::Equal;
            if (!trap.run(150, [&] {
                    compareCellTexts(side1.cell(r, c), side2.cell(r, c), text1, text2);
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
            trap.run(168, [&] { reportFoldedCells(result, layout, first, last, span); });
        };
        for (const AxisStretch& stretch : layout.rows().stretches()) {
            if (stretch.gap) {
                trap.run(138, letPendingEventsRun);
                trap.run(140, [&] { reportFoldedRows(result, layout, stretch); });
                trap.run(172, [&] { runFeedback().setProgressValue(int(stretch.last + 1)); });
                continue;
            }
            for (std::uint32_t i = stretch.first; i <= stretch.last; ++i) {
                const std::uint32_t r = i + 1;
                trap.run(138, letPendingEventsRun);
                trap.run(140, [&] { result.rowStarted(r, RowRole::Compared); });
                layout.forEachDrawnCell(
                    i, [&](std::uint32_t j) { compareCell(r, j); }, foldedCells);
                trap.run(170, [&] { result.rowEnded(); });
                trap.run(172, [&] { runFeedback().setProgressValue(int(r)); });
            }
        }
        trap.run(176, [&] { result.blockEnded(); });
    };

    if (aligning) {
        // Every sheet is aligned before the first is reported, so that the
        // listeners know at once what aligning found in each.
        std::vector<std::unique_ptr<SheetPlan>> plans;
        for (int k = 1; k <= sheetCount; ++k)
            if (std::unique_ptr<SheetPlan> plan = planSheet(k))
                plans.push_back(std::move(plan));
        std::vector<ComparedBlock> blocks;
        for (const std::unique_ptr<SheetPlan>& plan : plans)
            blocks.push_back(plan->block);
        trap.run(120, [&] { result.blocksPlanned(blocks); });
        for (const std::unique_ptr<SheetPlan>& plan : plans)
            reportSheet(*plan);
    } else {
        for (int k = 1; k <= sheetCount; ++k)
            if (const std::unique_ptr<SheetPlan> plan = planSheet(k))
                reportSheet(*plan);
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
