/*
 * Prints a workbook's cells, one line per cell, by walking each sheet's stored values and stored
 * formulas together. Both spans are ordered by row, then column, and are merged as sorted lists,
 * so a cell with both a value and a formula gives a single line.
 */
#include "cli/cell_listing.h"

#include "engine/cell_text.h"
#include "report/difference_lines.h"
#include "workbook/cell_reference.h"
#include "workbook/workbook_loader.h"

namespace duolex {

void writeCellListing(const QString& path, const LibreOffice& libreOffice, std::FILE* out, bool formulas)
{
    const std::shared_ptr<const WorkbookData> workbook = loadWorkbook(path, {}, ReadOptions{formulas}, libreOffice);
    const CellTextFormat format{QLocale()};
    for (int s = 0; s < workbook->sheetCount(); ++s) {
        const SheetData& sheet = workbook->sheet(s);
        // Sheets without cells print nothing, not even their name.
        if (!sheet.hasCells())
            continue;
        const QString prefix = sheetReference(sheet.name()) + QLatin1Char('!');
        // The cells that hold a value, and (formulas asked for) those that
        // hold a formula, in order.
        const std::span<const StoredCell> cells = sheet.rows(1, kMaxRows);
        const std::span<const FormulaCell> formulaCells = sheet.formulas(1, kMaxRows);
        std::size_t k = 0, f = 0;
        while (k < cells.size() || f < formulaCells.size()) {
            // On a tie the value is taken first, and the formula at the same cell is consumed just
            // below. For example, values at A1 and C1 with formulas at C1 and A2 give A1, then C1
            // with its formula, then A2 with an empty text and its formula.
            const bool cellFirst =
                f == formulaCells.size() ||
                (k < cells.size() && (cells[k].row < formulaCells[f].row ||
                                      (cells[k].row == formulaCells[f].row && cells[k].column <= formulaCells[f].column)));
            const std::uint32_t row = cellFirst ? cells[k].row : formulaCells[f].row;
            const std::uint32_t column = cellFirst ? cells[k].column : formulaCells[f].column;
            // A formula-only cell has no value to read, so its text is empty.
            const QString text = cellFirst ? CompareCellText(workbook->valueOf(cells[k++]), format) : QString();
            QString formula;
            if (f < formulaCells.size() && formulaCells[f].row == row && formulaCells[f].column == column)
                formula = workbook->formulaText(formulaCells[f++]);
            if (text.isEmpty() && formula.isEmpty())
                continue; // only spaces: empty, as the comparisons read it
            QString line = prefix + columnLetters(column) + QString::number(row) + QLatin1Char('\t') +
                           escapedText(text, false);
            if (!formula.isEmpty())
                line += QLatin1Char('\t') + escapedText(formula, false);
            line += QLatin1Char('\n');
            // Each line is encoded as UTF-8 and written as raw bytes to out.
            const QByteArray bytes = line.toUtf8();
            std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out);
        }
    }
}

} // namespace duolex
