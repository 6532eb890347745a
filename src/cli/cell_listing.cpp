#include "cli/cell_listing.h"

#include "engine/cell_text.h"
#include "report/difference_lines.h"
#include "workbook/cell_reference.h"
#include "workbook/workbook_loader.h"

namespace duolex {

void writeCellListing(const QString& path, const LibreOffice& libreOffice, std::FILE* out)
{
    const std::shared_ptr<const WorkbookData> workbook = loadWorkbook(path, {}, libreOffice);
    const CellTextFormat format{QLocale()};
    for (int s = 0; s < workbook->sheetCount(); ++s) {
        const SheetData& sheet = workbook->sheet(s);
        if (!sheet.hasCells() || sheet.bounds().isEmpty())
            continue;
        const QString prefix = sheetReference(sheet.name()) + QLatin1Char('!');
        for (const StoredCell& cell : sheet.rows(sheet.bounds().firstRow, sheet.bounds().lastRow)) {
            const QString text = CompareCellText(workbook->value(sheet, cell.row, cell.column), format);
            if (text.isEmpty())
                continue; // only spaces: empty, as the comparisons read it
            const QByteArray line = (prefix + columnLetters(cell.column) + QString::number(cell.row) +
                                     QLatin1Char('\t') + escapedText(text, false) + QLatin1Char('\n'))
                                        .toUtf8();
            std::fwrite(line.constData(), 1, std::size_t(line.size()), out);
        }
    }
}

} // namespace duolex
