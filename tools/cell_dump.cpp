// cell_dump FILE [--types] [--formulas] [--password PW]: prints every cell that holds a
// value, sheet by sheet, as "Sheet!A1<TAB>text" with the comparison text the engines use
// (--types puts the stored kind between them; --formulas adds "<TAB>=FORMULA" to a cell
// that holds one, and lists a formula whose value the file does not hold with an empty
// text), after what the reader noticed ("# notice: ..."). An encrypted file opens with
// PW. For checking a reader against another program's reading of the same file.
#include "engine/cell_address.h"
#include "engine/cell_text.h"
#include "workbook/cell_reference.h"
#include "workbook/workbook_loader.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <cstdio>
#include <optional>

using namespace duolex;

namespace {

const char* typeName(CellType type)
{
    switch (type) {
    case CellType::Number: return "number";
    case CellType::Text: return "text";
    case CellType::Boolean: return "boolean";
    case CellType::Error: return "error";
    case CellType::Date: return "date";
    case CellType::Empty: break;
    }
    return "empty";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool types = arguments.removeAll(QStringLiteral("--types")) > 0;
    const bool formulas = arguments.removeAll(QStringLiteral("--formulas")) > 0;
    std::optional<QString> password;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--password")); at >= 0 && at + 1 < arguments.size()) {
        password = arguments[at + 1];
        arguments.remove(at, 2);
    }
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: cell_dump FILE [--types] [--formulas] [--password PW]\n");
        return 2;
    }
    const CellTextFormat format{QLocale(QLocale::English, QLocale::UnitedStates)};
    Reporting reporting; // on stderr
    try {
        const auto workbook = loadWorkbook(
            arguments[0], [&](const PasswordRequest& request) { return request.wrongBefore ? std::nullopt : password; },
            ReadOptions{formulas});
        for (const QString& notice : workbook->notices())
            std::printf("# notice: %s\n", qPrintable(notice));
        for (int s = 0; s < workbook->sheetCount(); ++s) {
            const SheetData& sheet = workbook->sheet(s);
            std::printf("# sheet %d \"%s\"%s\n", s + 1, qPrintable(sheet.name()), sheet.hasCells() ? "" : " (no cells)");
            // The cells that hold a value or a formula, in order.
            const std::span<const StoredCell> cells = sheet.rows(1, kMaxRows);
            const std::span<const FormulaCell> formulaCells = sheet.formulas(1, kMaxRows);
            std::size_t k = 0, f = 0;
            while (k < cells.size() || f < formulaCells.size()) {
                const bool cellFirst = f == formulaCells.size() ||
                                       (k < cells.size() && (cells[k].row < formulaCells[f].row ||
                                                             (cells[k].row == formulaCells[f].row &&
                                                              cells[k].column <= formulaCells[f].column)));
                const std::uint32_t r = cellFirst ? cells[k].row : formulaCells[f].row;
                const std::uint32_t c = cellFirst ? cells[k].column : formulaCells[f].column;
                const CellValue value = cellFirst ? workbook->valueOf(cells[k]) : CellValue{};
                QString formula;
                if (f < formulaCells.size() && formulaCells[f].row == r && formulaCells[f].column == c)
                    formula = workbook->formulaText(formulaCells[f++]);
                if (cellFirst)
                    ++k;
                const auto escaped = [](QString text) {
                    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
                        .replace(QLatin1Char('\r'), QLatin1String("\\r"))
                        .replace(QLatin1Char('\t'), QLatin1String("\\t"));
                };
                const QString text = escaped(CompareCellText(value, format));
                QString line = sheet.name() + QLatin1Char('!') + GetExcelColumn(c, reporting) + QString::number(r) +
                               QLatin1Char('\t');
                if (types)
                    line += QLatin1String(typeName(value.type)) + QLatin1Char('\t');
                line += text;
                if (!formula.isEmpty())
                    line += QLatin1Char('\t') + escaped(formula);
                std::printf("%s\n", qPrintable(line));
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    return 0;
}
