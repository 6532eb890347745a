// cell_dump FILE [--types] [--password PW]: prints every cell that holds a value, sheet by
// sheet, as "Sheet!A1<TAB>text" with the comparison text the engines use
// (--types puts the stored kind between them), after what the reader noticed
// ("# notice: ..."). An encrypted file opens with PW. For checking a reader against another program's reading
// of the same file.
#include "engine/cell_address.h"
#include "engine/cell_text.h"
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
    std::optional<QString> password;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--password")); at >= 0 && at + 1 < arguments.size()) {
        password = arguments[at + 1];
        arguments.remove(at, 2);
    }
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: cell_dump FILE [--types] [--password PW]\n");
        return 2;
    }
    const CellTextFormat format{QLocale(QLocale::English, QLocale::UnitedStates)};
    Reporting reporting; // on stderr
    try {
        const auto workbook = loadWorkbook(arguments[0], [&](const PasswordRequest& request) {
            return request.wrongBefore ? std::nullopt : password;
        });
        for (const QString& notice : workbook->notices())
            std::printf("# notice: %s\n", qPrintable(notice));
        for (int s = 0; s < workbook->sheetCount(); ++s) {
            const SheetData& sheet = workbook->sheet(s);
            std::printf("# sheet %d \"%s\"%s\n", s + 1, qPrintable(sheet.name()), sheet.hasCells() ? "" : " (no cells)");
            const CellBounds& bounds = sheet.bounds();
            if (bounds.isEmpty())
                continue;
            for (std::uint32_t r = bounds.firstRow; r <= bounds.lastRow; ++r) {
                for (std::uint32_t c = bounds.firstColumn; c <= bounds.lastColumn; ++c) {
                    const CellValue value = workbook->value(sheet, r, c);
                    if (value.isEmpty())
                        continue;
                    QString text = CompareCellText(value, format);
                    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
                        .replace(QLatin1Char('\r'), QLatin1String("\\r"))
                        .replace(QLatin1Char('\t'), QLatin1String("\\t"));
                    const QString address =
                        sheet.name() + QLatin1Char('!') + GetExcelColumn(c, reporting) + QString::number(r);
                    if (types)
                        std::printf("%s\t%s\t%s\n", qPrintable(address), typeName(value.type), qPrintable(text));
                    else
                        std::printf("%s\t%s\n", qPrintable(address), qPrintable(text));
                }
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    return 0;
}
