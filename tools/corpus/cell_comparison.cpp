/*
 * Compares two cell dumps of one workbook, ours and the one read from the workbook LibreOffice
 * saved, and lists each cell whose text differs together with a likely cause. parseCellDump turns
 * the dump's lines into sheets of cells, keeping both a lookup by reference and the printed order.
 * compareDumps pairs sheets by position and cells by reference. classifyCell then picks a cause
 * from the two cells and whether LibreOffice wrote a formula there. causeInfo and allCauses
 * describe the causes, and both follow the order of the Cause enum.
 */
#include "corpus/cell_comparison.h"

#include <QDate>
#include <QIODevice>
#include <cmath>
#include <optional>

namespace duolex::corpus {
namespace {

// A sheet line reads `# sheet "Name"`, with " (no cells)" appended when the sheet is empty.
const QString kSheetHeader = QStringLiteral("# sheet ");
const QString kNoCells = QStringLiteral(" (no cells)");

// "M/d/yyyy", possibly followed by a time: the day as a 1900-system serial
// (29 Feb 1900, which only spreadsheets have, is 60), and the rest.
std::optional<std::pair<int, QString>> dateSerial(const QString& text)
{
    // "3/1/1900 12:00" splits into the day "3/1/1900" and the rest " 12:00"; a text without a
    // space is all day.
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    const QString day = space < 0 ? text : text.left(space);
    const QString rest = space < 0 ? QString() : text.mid(space);
    if (day == QLatin1String("2/29/1900"))
        return std::pair{60, rest};
    const QDate date = QDate::fromString(day, QStringLiteral("M/d/yyyy"));
    if (!date.isValid())
        return std::nullopt;
    // 31 Dec 1899 to 1 Mar 1900 is 60 days, moved past the spreadsheet-only 29 Feb to 61; 1 Jan to
    // 28 Feb 1900 keep 1 to 59.
    qint64 serial = QDate(1899, 12, 31).daysTo(date);
    if (serial >= 60)
        ++serial;
    return std::pair{int(serial), rest};
}

std::optional<double> numberOf(const DumpCell& cell)
{
    if (cell.kind != QLatin1String("number"))
        return std::nullopt;
    bool ok = false;
    const double value = cell.text.toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

const DumpCell* find(const DumpSheet& sheet, const QString& reference)
{
    const auto found = sheet.cells.constFind(reference);
    return found == sheet.cells.cend() ? nullptr : &found.value();
}

bool isKind(const DumpCell* cell, const char* kind) { return cell && cell->kind == QLatin1String(kind); }

// Line breaks of any convention, tabs and no-break spaces as one space, runs
// of spaces as one, none at the ends.
QString whitespaceFolded(const QString& text)
{
    // The dump writes line breaks and tabs as a backslash and a letter, so they are replaced as
    // text. \r\n goes first so it becomes one space, not two; simplified then folds runs and trims
    // the ends.
    QString folded = text;
    folded.replace(QLatin1String("\\r\\n"), QLatin1String(" "))
        .replace(QLatin1String("\\r"), QLatin1String(" "))
        .replace(QLatin1String("\\n"), QLatin1String(" "))
        .replace(QLatin1String("\\t"), QLatin1String(" "))
        .replace(QChar(0x00A0), QLatin1Char(' '));
    return folded.simplified();
}

} // namespace

// Lines before the first sheet line are skipped, as are lines lacking two tabs. A sheet line
// without a quoted name still adds a sheet with an empty name, so positions stay aligned.
CellDump parseCellDump(QIODevice& input)
{
    CellDump dump;
    while (!input.atEnd()) {
        QString line = QString::fromUtf8(input.readLine());
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        if (line.startsWith(kSheetHeader)) {
            if (line.endsWith(kNoCells))
                line.chop(kNoCells.size());
            const qsizetype open = line.indexOf(QLatin1Char('"'));
            DumpSheet sheet;
            // For `# sheet "Q1"` the first quote is at 8 and the size is 12, giving mid(9, 2) =
            // "Q1".
            if (open > 0 && line.endsWith(QLatin1Char('"')) && line.size() > open + 1)
                sheet.name = line.mid(open + 1, line.size() - open - 2);
            dump.push_back(std::move(sheet));
            continue;
        }
        if (dump.empty())
            continue;
        DumpSheet& sheet = dump.back();
        // "Sheet!B7<TAB>kind<TAB>text": the sheet's name is known, so a name
        // holding '!' does not confuse the reference.
        const qsizetype start = sheet.name.size() + 1;
        // The search starts after "Name!", so the sheet name's characters cannot end the
        // reference. For "Q1!B7\tnumber\t42", start is 3 and firstTab is 5, giving reference "B7",
        // kind "number" and text "42".
        const qsizetype firstTab = line.indexOf(QLatin1Char('\t'), start);
        const qsizetype secondTab = firstTab < 0 ? -1 : line.indexOf(QLatin1Char('\t'), firstTab + 1);
        if (secondTab < 0)
            continue;
        const QString reference = line.mid(start, firstTab - start);
        sheet.cells.insert(reference, {line.mid(firstTab + 1, secondTab - firstTab - 1), line.mid(secondTab + 1)});
        sheet.order.push_back(reference);
    }
    return dump;
}

// Every cause, in the enum's order.
const std::vector<Cause>& allCauses()
{
    static const std::vector<Cause> causes = {
        Cause::DateBefore1900March,
        Cause::FifteenDigits,
        Cause::FormulaRecalculated,
        Cause::FormulaError,
        Cause::FormulaNotCached,
        Cause::TextWhitespace,
        Cause::Boolean,
        Cause::ErrorValue,
        Cause::DateOrNumber,
        Cause::NumberOrText,
        Cause::OnlyOurs,
        Cause::OnlyLibreOffice,
        Cause::NumberDiffers,
        Cause::DateDiffers,
        Cause::TextDiffers,
        Cause::SheetMissingInLibreOffice,
        Cause::SheetOnlyInLibreOffice,
        Cause::SheetName,
    };
    return causes;
}

// infos is indexed by the enum's value, so its entries must keep the enum's order; a new cause
// needs its entry at the same position.
const CauseInfo& causeInfo(Cause cause)
{
    static const CauseInfo infos[] = {
        {"lo-date-before-1900-03-01", "date before 1 March 1900: LibreOffice counts from 30 Dec 1899, a day apart",
         true},
        {"lo-15-digits", "number within 15 significant digits: LibreOffice keeps only 15", true},
        {"lo-recalculated", "formula recalculated by LibreOffice (volatile or computed its own way)", true},
        {"lo-formula-error", "formula that LibreOffice's recalculation turns into an error (a function it lacks)",
         true},
        {"lo-not-cached", "formula with no value cached in the file, calculated by LibreOffice", true},
        {"text-whitespace", "text differing only in whitespace (line breaks, tabs, no-break spaces)", false},
        {"boolean", "boolean on one side, another kind on the other", false},
        {"error-value", "error value on one side", false},
        {"date-or-number", "date on one side, number on the other (number format read differently)", false},
        {"number-or-text", "text on one side, number or date on the other", false},
        {"only-ours", "value only in our reading (empty in LibreOffice's)", false},
        {"only-libreoffice", "value only in LibreOffice's reading (empty in ours)", false},
        {"number", "numbers that differ", false},
        {"date", "dates or times that differ", false},
        {"text", "texts that differ", false},
        {"sheet-missing-in-libreoffice", "sheet that LibreOffice's workbook lacks", false},
        {"sheet-only-in-libreoffice", "sheet only in LibreOffice's workbook", false},
        {"sheet-name", "sheet named differently", false},
    };
    return infos[static_cast<int>(cause)];
}

// Checks run from most to least specific, and the first match wins: LibreOffice's own effects,
// then formula cells, then an empty side, then mismatched kinds, and last a plain difference by
// kind.
Cause classifyCell(const DumpCell* ours, const DumpCell* libreOffice, bool formula)
{
    if (isKind(ours, "date") && isKind(libreOffice, "date")) {
        const auto a = dateSerial(ours->text);
        const auto b = dateSerial(libreOffice->text);
        // Same time part, serials one apart and the smaller below 61: serials 59 and 60 match, 61
        // and 62 do not.
        if (a && b && a->second == b->second && std::abs(a->first - b->first) == 1 && std::min(a->first, b->first) < 61)
            return Cause::DateBefore1900March;
    }
    if (ours && libreOffice) {
        const auto a = numberOf(*ours);
        const auto b = numberOf(*libreOffice);
        // Relative tolerance of 2e-14 of the larger magnitude: for 1234567890.1234567 the bound is
        // about 2.5e-5, so LibreOffice's 1234567890.12346, off by 3.3e-6, matches.
        if (a && b && std::fabs(*a - *b) <= 2e-14 * std::max(std::fabs(*a), std::fabs(*b)))
            return Cause::FifteenDigits;
    }
    // In a cell where LibreOffice wrote a formula, any remaining difference goes to its
    // calculation; an empty cell on our side means the file cached no value.
    if (formula) {
        if (!ours)
            return Cause::FormulaNotCached;
        if (isKind(libreOffice, "error") && !isKind(ours, "error"))
            return Cause::FormulaError;
        return Cause::FormulaRecalculated;
    }
    if (!ours)
        return Cause::OnlyLibreOffice;
    if (!libreOffice)
        return Cause::OnlyOurs;
    if (isKind(ours, "boolean") != isKind(libreOffice, "boolean"))
        return Cause::Boolean;
    // Folding is compared before kinds, so a number and a text that read the same after folding
    // count as whitespace.
    if (whitespaceFolded(ours->text) == whitespaceFolded(libreOffice->text))
        return Cause::TextWhitespace;
    if (isKind(ours, "error") || isKind(libreOffice, "error"))
        return Cause::ErrorValue;
    if (ours->kind != libreOffice->kind) {
        if (isKind(ours, "text") || isKind(libreOffice, "text"))
            return Cause::NumberOrText;
        return Cause::DateOrNumber;
    }
    if (isKind(ours, "number"))
        return Cause::NumberDiffers;
    if (isKind(ours, "date"))
        return Cause::DateDiffers;
    return Cause::TextDiffers;
}

std::vector<CellDifference> compareDumps(const CellDump& ours, const CellDump& libreOffice,
                                         const std::vector<QSet<QString>>& formulas)
{
    std::vector<CellDifference> differences;
    // Sheets pair by position, not name, so a renamed sheet gives one SheetName entry and its
    // cells are still compared.
    const std::size_t sheets = std::max(ours.size(), libreOffice.size());
    for (std::size_t s = 0; s < sheets; ++s) {
        const DumpSheet* a = s < ours.size() ? &ours[s] : nullptr;
        const DumpSheet* b = s < libreOffice.size() ? &libreOffice[s] : nullptr;
        if (!a || !b) {
            // A sheet one side lacks counts once, and each of its values once more.
            const DumpSheet& present = a ? *a : *b;
            const Cause cause = a ? Cause::SheetMissingInLibreOffice : Cause::SheetOnlyInLibreOffice;
            // The sheet's own entry has an empty cell reference; each of its cells follows, with
            // the value on the side that has it.
            differences.push_back({int(s), present.name, QString(), cause, {}, {}});
            for (const QString& reference : present.order) {
                CellDifference difference{int(s), present.name, reference, cause, {}, {}};
                (a ? difference.ours : difference.libreOffice) = present.cells.value(reference);
                differences.push_back(std::move(difference));
            }
            continue;
        }
        if (a->name != b->name)
            differences.push_back({int(s),
                                   a->name,
                                   QString(),
                                   Cause::SheetName,
                                   {QStringLiteral("name"), a->name},
                                   {QStringLiteral("name"), b->name}});
        static const QSet<QString> none;
        // A sheet with no formulas entry has no formula cells.
        const QSet<QString>& sheetFormulas = s < formulas.size() ? formulas[s] : none;
        const auto note = [&](const QString& reference, const DumpCell* x, const DumpCell* y) {
            // What the comparison sees: an empty text is an empty cell.
            if ((x ? x->text : QString()) == (y ? y->text : QString()))
                return;
            differences.push_back({int(s), a->name, reference, classifyCell(x, y, sheetFormulas.contains(reference)),
                                   x ? *x : DumpCell{}, y ? *y : DumpCell{}});
        };
        // Our cells come first in printed order, then cells only LibreOffice has, so each
        // reference is noted once. Cells with equal text are skipped even when their kinds differ.
        for (const QString& reference : a->order)
            note(reference, find(*a, reference), find(*b, reference));
        for (const QString& reference : b->order)
            if (!a->cells.contains(reference))
                note(reference, nullptr, find(*b, reference));
    }
    return differences;
}

} // namespace duolex::corpus
