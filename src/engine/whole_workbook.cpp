#include "engine/whole_workbook.h"

#include "common/error_trap.h"
#include "common/failure.h"
#include "engine/aligned_block.h"
#include "engine/block_comparison.h"
#include "engine/comparison_rules.h"
#include "engine/sheet_pair.h"
#include "spreadsheet/workbook.h"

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
QStringList readerNotices(const Workbook& book, const QString& path)
{
    QStringList notices;
    for (const QString& notice : book.data().notices())
        notices << QStringLiteral("In \"%1\", %2.").arg(nativePath(path), notice);
    return notices;
}

// One sheet pair of the run, paired and ready to be compared.
struct SheetPlan {
    std::optional<ComparedSheet> side1;
    std::optional<ComparedSheet> side2;
    ComparedBlock block;
    PairedBlock paired;
};

} // namespace

void DoItByFile(const ComparisonPlan& plan, const ComparedWorkbooks& books, ComparisonSink& result,
                Reporting& reporting, RunControl& control)
{
    ErrorTrap trap(reporting, "Excel1", "DoItByFile");
    const QString& path1 = plan.path1;
    const QString& path2 = plan.path2;

    trap.run(100, [&] { result.runStarted(plan); });

    // Each file's sheets that are compared, by position: all but those the
    // rules skip. They pair in order, the k-th left of one file with the
    // k-th left of the other.
    const ComparisonRules& rules = plan.rules;
    std::vector<int> positions1, positions2;
    trap.run(106, [&] {
        for (const auto& [book, positions] : {std::pair{&books.book1, &positions1}, std::pair{&books.book2, &positions2}}) {
            const SheetCollection sheets = book->Sheets();
            for (int k = 1; k <= sheets.count(); ++k)
                if (!rules.skipsSheet(sheets(k).name()))
                    positions->push_back(k);
        }
    });
    const int sheetCount = int(std::max(positions1.size(), positions2.size()));
    const auto positionOf = [](const std::vector<int>& positions, int k) {
        return std::size_t(k) <= positions.size() ? positions[std::size_t(k) - 1] : 0;
    };
    QStringList unpaired;
    const bool aligning = plan.alignRows || plan.alignColumns;
    // The sheet rows or columns 1..count that the rules do not skip.
    const auto kept = [](std::uint32_t count, const AreaList& skipped) {
        std::vector<std::uint32_t> lines;
        lines.reserve(count);
        for (std::uint32_t line = 1; line <= count; ++line)
            if (!skipped.contains(line))
                lines.push_back(line);
        return lines;
    };
    // Sheet pair k and its block, its rows and columns paired by position,
    // or aligned where asked for in a sheet that both files have; none when
    // a statement failed.
    const auto planSheet = [&](int k) -> std::unique_ptr<SheetPlan> {
        auto sheet = std::make_unique<SheetPlan>();
        const int position1 = positionOf(positions1, k), position2 = positionOf(positions2, k);
        trap.run(108, [&] {
            sheet->side1.emplace(sheetAt(books.book1, position1));
            sheet->side2.emplace(sheetAt(books.book2, position2));
        });
        if (!sheet->side1 || !sheet->side2)
            return nullptr;
        const ComparedSheet& side1 = *sheet->side1;
        const ComparedSheet& side2 = *sheet->side2;
        ComparedBlock& block = sheet->block;
        block.sheet1 = side1.name();
        block.sheet2 = side2.name();
        block.inFile1 = side1.exists();
        block.inFile2 = side2.exists();
        if (!block.inFile2)
            unpaired << unpairedSheetNotice(position1, block.sheetName(), path1, path2);
        if (!block.inFile1)
            unpaired << unpairedSheetNotice(position2, block.sheetName(), path2, path1);

        std::uint32_t rows = 0, columns = 0;
        trap.run(110, [&] { rows = std::max(side1.lastUsedRow(), side2.lastUsedRow()); });
        trap.run(114, [&] { columns = std::max(side1.lastUsedColumn(), side2.lastUsedColumn()); });
        block.rows = rows;
        block.columns = columns;
        PairedBlock& paired = sheet->paired = PairedBlock::of(plan, side1.cells(), side2.cells());
        const bool paired118 = trap.run(118, [&] {
            if (aligning && side1.cells() && side2.cells()) {
                AlignedBlock aligned(side1.cells(), side2.cells(), kept(rows, rules.skippedRows()),
                                     kept(columns, rules.skippedColumns()), AlignedBlock::Pairing::ByContent,
                                     plan.textFormat, &rules);
                if (plan.alignColumns)
                    aligned.alignColumns({}, plan.alignRows);
                if (plan.alignRows)
                    aligned.alignRows({});
                aligned.finish(block);
                paired.rows = aligned.rowPairs();
                paired.columns = aligned.columnPairs();
                paired.aligned = true;
            } else {
                paired.rows = withoutSkipped(PairedBlock::inPlace(1, 1, rows), rules.skippedRows());
                paired.columns = withoutSkipped(PairedBlock::inPlace(1, 1, columns), rules.skippedColumns());
            }
            block.rows = std::uint32_t(paired.rows.size());
            block.columns = std::uint32_t(paired.columns.size());
            paired.rowComparison.assign(paired.rows.size(), RowComparison::Cells);
            paired.columnRoles.assign(paired.columns.size(), ColumnRole::Shown);
        });
        return paired118 ? std::move(sheet) : nullptr;
    };
    const auto compareSheet = [&](const SheetPlan& sheet) {
        trap.run(136, [&] { reportBlock(sheet.paired, sheet.block, result, control); });
    };

    if (aligning) {
        // Every sheet is aligned before the first is reported, so that the
        // listeners know at once what aligning found in each.
        std::vector<std::unique_ptr<SheetPlan>> sheets;
        for (int k = 1; k <= sheetCount; ++k)
            if (std::unique_ptr<SheetPlan> sheet = planSheet(k))
                sheets.push_back(std::move(sheet));
        std::vector<ComparedBlock> blocks;
        for (const std::unique_ptr<SheetPlan>& sheet : sheets)
            blocks.push_back(sheet->block);
        trap.run(120, [&] { result.blocksPlanned(blocks); });
        for (const std::unique_ptr<SheetPlan>& sheet : sheets)
            compareSheet(*sheet);
    } else {
        for (int k = 1; k <= sheetCount; ++k)
            if (const std::unique_ptr<SheetPlan> sheet = planSheet(k))
                compareSheet(*sheet);
    }
    // The listeners publish what they made of the results.
    trap.run(182, [&] {
        for (const QStringList& notices :
             {readerNotices(books.book1, path1), readerNotices(books.book2, path2), unpaired})
            for (const QString& notice : notices)
                result.notice(notice);
        result.comparisonEnded();
    });
    const RunEnd end{trap.failures()};
    trap.run(218, [&] { result.runEnded(end); });
}

} // namespace duolex
