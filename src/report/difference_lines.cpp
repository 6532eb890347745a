/*
 * Turns the events of one comparison run into one line each, as plain text or compact JSON, and
 * hands every line to the writer with its line break. runStarted keeps the plan for the closing
 * summary. blockStarted records the block and builds each file's sheet prefix, which every later
 * row, column and cell line of that block uses, so it must come before them. Each event is also
 * passed to counts_, and comparisonEnded writes a summary from those counts, in the JSON format
 * only.
 */
#include "report/difference_lines.h"

#include "workbook/cell_reference.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace duolex {
namespace {

bool needsEscape(char16_t ch)
{
    return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F) || ch == 0x2028 || ch == 0x2029 || ch == 0x061C ||
           ch == 0x200E || ch == 0x200F || (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069);
}

void appendUnicodeEscape(QString& out, char16_t ch)
{
    out += QStringLiteral("\\u%1").arg(uint(ch), 4, 16, QLatin1Char('0'));
}

QString cellName(std::uint32_t row, std::uint32_t column) { return columnLetters(column) + QString::number(row); }

// A file that lacks the sheet or place gets JSON null rather than an empty string.
QJsonValue orNull(bool present, const QJsonValue& value) { return present ? value : QJsonValue(); }

} // namespace

QString escapedText(const QString& text, bool quoted)
{
    QString out;
    // Only a lower bound on the size: each escape makes the output grow past it.
    out.reserve(text.size() + (quoted ? 2 : 0));
    if (quoted)
        out += QLatin1Char('"');
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t ch = text[i].unicode();
        // A valid surrogate pair, such as an emoji, is copied as it is and i steps past its low
        // half. Only a lone half reaches the escape below.
        if (QChar::isHighSurrogate(ch) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[++i];
            continue;
        }
        switch (ch) {
        case u'\\': out += QLatin1String("\\\\"); continue;
        case u'\n': out += QLatin1String("\\n"); continue;
        case u'\r': out += QLatin1String("\\r"); continue;
        case u'\t': out += QLatin1String("\\t"); continue;
        case u'"':
            // Unquoted text goes inside a sheet reference's single quotes, so a double quote needs
            // no escape there.
            out += quoted ? QLatin1String("\\\"") : QLatin1String("\"");
            continue;
        default:
            break;
        }
        // Lone surrogates are escaped too, because they have no UTF-8 encoding.
        if (needsEscape(ch) || QChar::isSurrogate(ch))
            appendUnicodeEscape(out, ch);
        else
            out += text[i];
    }
    if (quoted)
        out += QLatin1Char('"');
    return out;
}

QString sheetReference(const QString& name)
{
    // An empty name, or one that starts with a digit, is quoted. For example, "Sheet1" stays as it
    // is, "Q1 2024" becomes 'Q1 2024' because of the space, and "It's" becomes 'It''s'.
    bool plain = !name.isEmpty() && !name.front().isDigit();
    for (const QChar ch : name)
        plain = plain && (ch.isLetterOrNumber() || ch == u'_' || ch == u'.');
    if (plain)
        return name;
    QString doubled = name;
    // The quotes are doubled before escapedText runs, which leaves single quotes alone, so the
    // doubling survives.
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escapedText(doubled, false) + QLatin1Char('\'');
}

DifferenceLines::DifferenceLines(Format format, Writer writer) : format_(format), writer_(std::move(writer)) {}

// The plan is copied because comparisonEnded needs its paths and flags after the run.
void DifferenceLines::runStarted(const ComparisonPlan& plan)
{
    plan_ = plan;
    counts_.runStarted(plan);
}

void DifferenceLines::blockStarted(const ComparedBlock& block)
{
    block_ = block;
    // The prefix is empty when a file has no such sheet; address and the cell lines rely on that.
    sheetRef1_ = block.inFile1 ? sheetReference(block.sheet1) + QLatin1Char('!') : QString();
    sheetRef2_ = block.inFile2 ? sheetReference(block.sheet2) + QLatin1Char('!') : QString();
}

QString DifferenceLines::address(const QString& place1, const QString& place2) const
{
    // Without file 1's sheet, only file 2's address is given. File 2's is appended only when its
    // sheet or place differs: "Sheet1" C3 against "Data" A1 gives "Sheet1!C3 (FILE2: Data!A1)",
    // while identical ones give just "Sheet1!C3".
    if (!block_.inFile1)
        return sheetRef2_ + place2;
    QString text = sheetRef1_ + place1;
    if (block_.inFile2 && (block_.sheet2 != block_.sheet1 || place2 != place1))
        text += QStringLiteral(" (FILE2: %1)").arg(sheetRef2_ + place2);
    return text;
}

void DifferenceLines::write(const QString& text)
{
    // The text is converted to UTF-8 and the break added here; the JSON paths append '\n' to the
    // output of toJson, which is UTF-8 already.
    QByteArray line = text.toUtf8();
    line += '\n';
    writer_(line);
}

void DifferenceLines::lineOf(const char* kind, std::uint32_t number1, std::uint32_t number2, const QString& what)
{
    // The block's kind decides whether the numbers are rows or columns. The text place is a
    // whole-line range such as "4:4" or "B:B".
    const bool rows = block_.kind == BlockKind::Rows;
    if (format_ == Format::Text) {
        const auto place = [rows](std::uint32_t number) {
            const QString one = rows ? QString::number(number) : columnLetters(number);
            return one + QLatin1Char(':') + one;
        };
        // Row 4 in file 1 and row 6 in file 2 of "Records" give "Records!4:4 (FILE2: Records!6:6):
        // row removed from FILE1".
        write(address(place(number1), place(number2)) + QStringLiteral(": ") + what);
        return;
    }
    const auto value = [rows](std::uint32_t number) {
        // In JSON, rows are written as numbers and columns as their letters.
        return rows ? QJsonValue(qint64(number)) : QJsonValue(columnLetters(number));
    };
    const QString field = rows ? QStringLiteral("row") : QStringLiteral("column");
    const QJsonObject object{{QStringLiteral("kind"), QLatin1String(kind)},
                             {QStringLiteral("sheet1"), block_.sheet1},
                             {field + QLatin1Char('1'), value(number1)},
                             {QStringLiteral("sheet2"), block_.sheet2},
                             {field + QLatin1Char('2'), value(number2)}};
    writer_(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

void DifferenceLines::alignedLineOf(const char* kind, bool rows, std::uint32_t number1, std::uint32_t number2,
                                    const QString& what)
{
    const auto place = [rows](std::uint32_t number) {
        const QString one = rows ? QString::number(number) : columnLetters(number);
        return one + QLatin1Char(':') + one;
    };
    // A line belongs to file 1 when its number there is nonzero and file 1 has the sheet;
    // otherwise only file 2's address is written, so a row added as row 7 gives "Sheet!7:7".
    const bool in1 = number1 != 0 && block_.inFile1;
    if (format_ == Format::Text) {
        write((in1 ? sheetRef1_ + place(number1) : sheetRef2_ + place(number2)) + QStringLiteral(": ") + what);
        return;
    }
    const auto value = [rows](std::uint32_t number) {
        // A number of 0 marks the file without the row or column and is written as null.
        if (number == 0)
            return QJsonValue();
        return rows ? QJsonValue(qint64(number)) : QJsonValue(columnLetters(number));
    };
    const QString field = rows ? QStringLiteral("row") : QStringLiteral("column");
    const QJsonObject object{{QStringLiteral("kind"), QLatin1String(kind)},
                             {QStringLiteral("sheet1"), orNull(block_.inFile1, block_.sheet1)},
                             {field + QLatin1Char('1'), value(number1)},
                             {QStringLiteral("sheet2"), orNull(block_.inFile2, block_.sheet2)},
                             {field + QLatin1Char('2'), value(number2)}};
    writer_(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

void DifferenceLines::columnRemoved(std::uint32_t column1)
{
    counts_.columnRemoved(column1);
    alignedLineOf("column-removed", false, column1, 0, QStringLiteral("column removed from FILE1"));
}

void DifferenceLines::columnAdded(std::uint32_t column2)
{
    counts_.columnAdded(column2);
    alignedLineOf("column-added", false, 0, column2, QStringLiteral("column added in FILE2"));
}

void DifferenceLines::columnReplaced(std::uint32_t column)
{
    // A keyed column that holds another record gives a removed line and an added line at the same
    // column number.
    counts_.columnReplaced(column);
    lineOf("column-removed", column, column, QStringLiteral("column removed from FILE1"));
    lineOf("column-added", column, column, QStringLiteral("column added in FILE2"));
}

void DifferenceLines::rowStarted(std::uint32_t row, RowRole role)
{
    counts_.rowStarted(row, role);
    // Removed and Added come from alignment, OtherRecord from keyed rows. Any other role writes
    // nothing here, although counts_ still sees it.
    if (role == RowRole::Removed)
        return alignedLineOf("row-removed", true, row, 0, QStringLiteral("row removed from FILE1"));
    if (role == RowRole::Added)
        return alignedLineOf("row-added", true, 0, row, QStringLiteral("row added in FILE2"));
    if (role != RowRole::OtherRecord)
        return;
    // File 2's row lies at the same offset from its block's first row: with firstRow1 2, firstRow2
    // 5 and row 4, row2 is 7.
    const std::uint32_t row2 = row - block_.firstRow1 + block_.firstRow2;
    lineOf("row-removed", row, row2, QStringLiteral("row removed from FILE1"));
    lineOf("row-added", row, row2, QStringLiteral("row added in FILE2"));
}

void DifferenceLines::cellCompared(const ComparedCell& cell)
{
    // Equal cells are neither counted nor written.
    if (!isDifference(cell.outcome))
        return;
    counts_.cellCompared(cell);
    // A place that one file lacks (an aligned row or column only in the other) is none.
    const bool placed1 = cell.row1 != 0 && cell.column1 != 0;
    const bool placed2 = cell.row2 != 0 && cell.column2 != 0;
    const QString cell1 = placed1 ? cellName(cell.row1, cell.column1) : QString();
    const QString cell2 = placed2 ? cellName(cell.row2, cell.column2) : QString();
    if (format_ == Format::Text) {
        QString what;
        const auto formulaText = [](const CellFormula& formula) { return escapedText(formula.text(), true); };
        switch (cell.outcome) {
        case CellOutcome::Different:
            // Both texts are quoted. The formulas are appended only when they differ as well.
            what = escapedText(cell.text1, true) + QStringLiteral(" -> ") + escapedText(cell.text2, true);
            if (cell.formulasDiffer)
                what += QStringLiteral(" (formula %1 -> %2)").arg(formulaText(cell.formula1), formulaText(cell.formula2));
            break;
        case CellOutcome::FormulaDifferent:
            what = QStringLiteral("formula %1 -> %2").arg(formulaText(cell.formula1), formulaText(cell.formula2));
            break;
        case CellOutcome::MissingInFile2:
            what = QStringLiteral("missing in FILE2 (%1)").arg(escapedText(cell.text1, true));
            break;
        default:
            what = QStringLiteral("missing in FILE1 (%1)").arg(escapedText(cell.text2, true));
            break;
        }
        // A cell placed in only one file is addressed by that file's sheet and cell alone; a cell
        // placed in both goes through address().
        const QString where = !placed1 ? sheetRef2_ + cell2 : !placed2 ? sheetRef1_ + cell1 : address(cell1, cell2);
        write(where + QStringLiteral(": ") + what);
        return;
    }
    const char* kind = cell.outcome == CellOutcome::Different          ? "different"
                       : cell.outcome == CellOutcome::FormulaDifferent ? "formula-different"
                       : cell.outcome == CellOutcome::MissingInFile2   ? "missing-in-file2"
                                                                        : "missing-in-file1";
    // Both texts are always included. A cell name is null when its file lacks the sheet or the
    // place.
    QJsonObject object{{QStringLiteral("kind"), QLatin1String(kind)},
                       {QStringLiteral("sheet1"), orNull(block_.inFile1, block_.sheet1)},
                       {QStringLiteral("cell1"), orNull(block_.inFile1 && placed1, cell1)},
                       {QStringLiteral("sheet2"), orNull(block_.inFile2, block_.sheet2)},
                       {QStringLiteral("cell2"), orNull(block_.inFile2 && placed2, cell2)},
                       {QStringLiteral("text1"), cell.text1},
                       {QStringLiteral("text2"), cell.text2}};
    // "key" appears only when true and is absent otherwise.
    if (cell.key)
        object.insert(QStringLiteral("key"), true);
    // The formulas of cells that hold them (formulas compared).
    if (cell.formula1 || cell.formula2) {
        // Once either cell holds a formula, both fields are written, the missing one as null, so a
        // formula added or removed shows.
        object.insert(QStringLiteral("formula1"), cell.formula1 ? QJsonValue(cell.formula1.text()) : QJsonValue());
        object.insert(QStringLiteral("formula2"), cell.formula2 ? QJsonValue(cell.formula2.text()) : QJsonValue());
    }
    writer_(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

// Notices are only collected; they appear in the JSON summary, and the text format never prints
// them.
void DifferenceLines::notice(const QString& text) { counts_.notice(text); }

void DifferenceLines::comparisonEnded()
{
    // Text output has no closing line.
    if (format_ != Format::Json)
        return;
    QJsonObject summary{{QStringLiteral("kind"), QStringLiteral("summary")},
                        {QStringLiteral("file1"), plan_.path1},
                        {QStringLiteral("file2"), plan_.path2},
                        {QStringLiteral("differences"), counts_.differences()},
                        {QStringLiteral("different"), counts_.differentValues()},
                        {QStringLiteral("missing"), counts_.missingValues()},
                        {QStringLiteral("missingInFile1"), counts_.missingInFile1()},
                        {QStringLiteral("missingInFile2"), counts_.missingInFile2()},
                        {QStringLiteral("rowsReplaced"), counts_.otherRecords()},
                        {QStringLiteral("columnsReplaced"), counts_.replacedColumns()},
                        {QStringLiteral("notices"), QJsonArray::fromStringList(counts_.notices())}};
    // The field is present only when formulas were compared, so its absence is distinct from a
    // count of zero.
    if (plan_.formulas)
        summary.insert(QStringLiteral("formulaDifferent"), counts_.differentFormulas());
    // Aligned runs say what the alignment found.
    if (plan_.alignRows || plan_.alignColumns) {
        summary.insert(QStringLiteral("rowsAdded"), counts_.addedRows());
        summary.insert(QStringLiteral("rowsRemoved"), counts_.removedRows());
        summary.insert(QStringLiteral("columnsAdded"), counts_.addedColumns());
        summary.insert(QStringLiteral("columnsRemoved"), counts_.removedColumns());
    }
    // The summary is always the last line written.
    writer_(QJsonDocument(summary).toJson(QJsonDocument::Compact) + '\n');
}

} // namespace duolex
