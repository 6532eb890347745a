/*
 * Produces the fixed English texts of the differences workbook: sheet names, the column headings
 * of the Differences and Summary tables, the name of each kind of difference, the title written
 * above a drawn sheet, the labels of folded empty rows and columns, the cell comments, and the
 * Summary's labels, notes and colour key. Each function returns a fresh QString or QStringList and
 * keeps no state, so calls can come in any order. Every count goes through count(), so large
 * numbers carry a comma group separator whatever the system locale.
 */
#include "report/workbook_texts.h"

#include "workbook/cell_reference.h"

#include <QLocale>

namespace duolex::workbook_texts {
namespace {

// Counts as people read them: 69,996 (the same in every locale, as the
// documents write them).
QString count(std::uint64_t number)
{
    // The C locale gives the same digits and separators on every machine. It omits the group
    // separator by default, so clearing the number options is what turns grouping on: 69996
    // becomes "69,996".
    QLocale locale = QLocale::c();
    locale.setNumberOptions({}); // with the group separator
    return locale.toString(qulonglong(number));
}

// Builds "<what> aligned by key|content: A added, R removed, M moved" and adds the position note
// only when byPosition is set. For example, "rows" with byKey false and 3, 0 and 1 gives "rows
// aligned by content: 3 added, 0 removed, 1 moved".
QString aligned(const char* what, const LinesAligned& lines)
{
    QString text = QLatin1String(what);
    text += lines.byKey ? QStringLiteral(" aligned by key: ") : QStringLiteral(" aligned by content: ");
    text += QStringLiteral("%1 added, %2 removed, %3 moved").arg(count(lines.added), count(lines.removed),
                                                                 count(lines.moved));
    if (lines.byPosition)
        text += QStringLiteral(" (where too many differ to align, paired by position)");
    return text;
}

} // namespace

QString summarySheet() { return QStringLiteral("Summary"); }
QString differencesSheet() { return QStringLiteral("Differences"); }

// The six value columns always come first and in this order, so a table has 6 columns, or 8 when
// formulas were compared, with the two formula columns last.
QStringList differenceColumns(bool formulas)
{
    QStringList columns{QStringLiteral("Sheet"),           QStringLiteral("Cell in file 1"),
                        QStringLiteral("Cell in file 2"),  QStringLiteral("Kind"),
                        QStringLiteral("Value in file 1"), QStringLiteral("Value in file 2")};
    if (formulas)
        columns << QStringLiteral("Formula in file 1") << QStringLiteral("Formula in file 2");
    return columns;
}

// Every enumerator has its own text; a value outside the enum falls through to an empty string.
QString kindText(Kind kind)
{
    switch (kind) {
    case Kind::DifferentValue:
        return QStringLiteral("Different value");
    case Kind::DifferentFormula:
        return QStringLiteral("Different formula");
    case Kind::MissingInFile1:
        return QStringLiteral("Missing in file 1");
    case Kind::MissingInFile2:
        return QStringLiteral("Missing in file 2");
    case Kind::RowRemoved:
        return QStringLiteral("Row removed from file 1");
    case Kind::RowAdded:
        return QStringLiteral("Row added in file 2");
    case Kind::ColumnRemoved:
        return QStringLiteral("Column removed from file 1");
    case Kind::ColumnAdded:
        return QStringLiteral("Column added in file 2");
    }
    return {};
}

// Only three outcomes are mapped by name; every other outcome is reported as a different value.
// Row and column kinds never come from here.
Kind kindOf(CellOutcome outcome)
{
    switch (outcome) {
    case CellOutcome::MissingInFile1:
        return Kind::MissingInFile1;
    case CellOutcome::MissingInFile2:
        return Kind::MissingInFile2;
    case CellOutcome::FormulaDifferent:
        return Kind::DifferentFormula;
    default:
        return Kind::DifferentValue;
    }
}

// The first sentence depends on which file holds the sheet: both, only file 1, or otherwise file
// 2. The area is added only when it is non-empty. Only the ValueLines and ValueCells drawings get
// the sentence about folded gaps, and the closing sentence about comments and colours is always
// added.
QString blockTitle(const ComparedBlock& block, const QString& area, DrawnPart part)
{
    QString title;
    if (block.inFile1 && block.inFile2)
        title = QStringLiteral("File 1: %1; file 2: %2").arg(block.sheet1, block.sheet2);
    else if (block.inFile1)
        title = QStringLiteral("File 1: %1; file 2 has no such sheet").arg(block.sheet1);
    else
        title = QStringLiteral("File 2: %1; file 1 has no such sheet").arg(block.sheet2);
    if (!area.isEmpty())
        title += QStringLiteral(". ") + area;
    if (part == DrawnPart::ValueLines)
        title += QStringLiteral(". Only the rows and columns that hold a value are drawn, each run of empty ones "
                                "as one gap");
    else if (part == DrawnPart::ValueCells)
        title += QStringLiteral(". Only the rows and columns that hold a value are drawn, each run of empty ones "
                                "as one gap: the values lie too far apart to draw more");
    title += QStringLiteral(". Changed cells show file 2's value, file 1's in their comment; the colours are "
                            "explained on the Summary sheet.");
    return title;
}

// One row gives just its number; a run gives "first:last", so rows 5 to 9 give "5:9".
QString gapRowHeader(std::uint32_t firstRow, std::uint32_t lastRow)
{
    return firstRow == lastRow ? QString::number(firstRow) : QStringLiteral("%1:%2").arg(firstRow).arg(lastRow);
}

// Singular only for exactly one row; otherwise the count is grouped, so 1200 gives "1,200 empty
// rows".
QString gapRowLabel(std::uint32_t rows)
{
    return rows == 1 ? QStringLiteral("1 empty row") : QStringLiteral("%1 empty rows").arg(count(rows));
}

// The letter span collapses to a single name when both ends are equal, so "C", "F", 4 gives "C:F,
// 4 empty columns" and "C", "C", 1 gives "C, 1 empty column".
QString gapColumnHeader(const QString& firstLetters, const QString& lastLetters, std::uint32_t columns)
{
    const QString span = firstLetters == lastLetters ? firstLetters : firstLetters + QLatin1Char(':') + lastLetters;
    return columns == 1 ? QStringLiteral("%1, 1 empty column").arg(span)
                        : QStringLiteral("%1, %2 empty columns").arg(span, count(columns));
}

QString fileOneComment(const QString& text1) { return QStringLiteral("File 1: ") + text1; }

// An empty formula is shown as "none", so the comment always names both files even when one cell
// holds only a value.
QString formulasComment(const QString& formula1, const QString& formula2)
{
    const auto shown = [](const QString& formula) { return formula.isEmpty() ? QStringLiteral("none") : formula; };
    return QStringLiteral("Formula in file 1: %1\nFormula in file 2: %2").arg(shown(formula1), shown(formula2));
}

QString summaryTitle() { return QStringLiteral("Differences between two workbooks"); }
QString fileHeading(int file) { return QStringLiteral("File %1").arg(file); }
QString pathLabel() { return QStringLiteral("Path"); }
QString sizeLabel() { return QStringLiteral("Size (bytes)"); }
QString modifiedLabel() { return QStringLiteral("Modified"); }
QString comparedLabel() { return QStringLiteral("Compared"); }

QString modeText(CompareMode mode)
{
    switch (mode) {
    case CompareMode::WholeWorkbook:
        return QStringLiteral("Whole workbook, sheet by sheet");
    case CompareMode::Range:
        return QStringLiteral("A range of one sheet");
    case CompareMode::Rows:
        return QStringLiteral("Rows of one sheet");
    case CompareMode::Columns:
        return QStringLiteral("Columns of one sheet");
    }
    return {};
}

QString formulasLabel() { return QStringLiteral("Formulas"); }

QString formulasText(bool compared)
{
    return compared ? QStringLiteral("Compared as well as the values") : QStringLiteral("Not compared");
}

QString areasLabel() { return QStringLiteral("Areas"); }
QString writtenLabel() { return QStringLiteral("Written"); }

// The first arg call fills %1 to %4 with the sheet names and column letters, then the two numeric
// calls fill %5 and %6. When the block is a Rows block, the identifying and ignored lines are
// columns; otherwise they are rows. Example: "Data and Data: columns A - D, rows 2 - 50;
// identifying columns A".
QString keyedArea(const ComparedBlock& block)
{
    const bool rows = block.kind == BlockKind::Rows;
    QString text = QStringLiteral("%1 and %2: columns %3 - %4, rows %5 - %6")
                       .arg(block.sheet1, block.sheet2, columnLetters(block.firstColumn),
                            columnLetters(block.lastColumn))
                       .arg(block.firstRow)
                       .arg(block.lastRow);
    if (!block.identifying.isEmpty())
        text += (rows ? QStringLiteral("; identifying columns ") : QStringLiteral("; identifying rows ")) +
                block.identifying;
    if (!block.ignore.isEmpty())
        text += (rows ? QStringLiteral("; ignore columns ") : QStringLiteral("; ignore rows ")) + block.ignore;
    return text;
}

// Joins each sheet to its range the way a cell reference does, for example "Data!A1:C9 and
// Data!A1:C9".
QString rangeArea(const QString& sheet1, const QString& range1, const QString& sheet2, const QString& range2)
{
    return QStringLiteral("%1!%2 and %3!%4").arg(sheet1, range1, sheet2, range2);
}

// Returns an empty string when neither direction was aligned. Without a sheet name, the first part
// starts with a capital: "Columns …", or "Rows …" when only the rows were aligned. With a sheet
// name the text reads "Data: columns …; rows …".
QString alignmentLine(const QString& sheet, const LinesAligned& rows, const LinesAligned& columns)
{
    if (!rows.aligned && !columns.aligned)
        return {};
    QString text = sheet.isEmpty() ? QString() : sheet + QStringLiteral(": ");
    if (columns.aligned)
        text += aligned(sheet.isEmpty() ? "Columns" : "columns", columns);
    if (rows.aligned) {
        if (columns.aligned)
            text += QStringLiteral("; ");
        text += aligned(sheet.isEmpty() && !columns.aligned ? "Rows" : "rows", rows);
    }
    return text;
}

QString countsHeading() { return QStringLiteral("Counts"); }
QString differencesLabel() { return QStringLiteral("Differences"); }
QString differentValuesLabel() { return QStringLiteral("Different values"); }
QString missingInFile1Label() { return QStringLiteral("Missing in file 1"); }
QString missingInFile2Label() { return QStringLiteral("Missing in file 2"); }
QString differentFormulasLabel() { return QStringLiteral("Different formulas (the values agree)"); }
QString rowsAddedLabel() { return QStringLiteral("Rows added in file 2"); }
QString rowsRemovedLabel() { return QStringLiteral("Rows removed from file 1"); }
QString columnsAddedLabel() { return QStringLiteral("Columns added in file 2"); }
QString columnsRemovedLabel() { return QStringLiteral("Columns removed from file 1"); }
QString rowsReplacedLabel() { return QStringLiteral("Rows whose identifying values differ"); }
QString columnsReplacedLabel() { return QStringLiteral("Columns whose identifying values differ"); }

QString noticesHeading() { return QStringLiteral("Notices"); }
QString noNotices() { return QStringLiteral("None"); }

QString sheetsHeading() { return QStringLiteral("Compared sheets"); }

// Seven fixed columns come first, then "Different formulas" only when formulas were compared, then
// five more, giving 12 or 13 columns. Anyone filling rows must follow this order.
QStringList sheetColumns(bool formulas)
{
    QStringList columns{QStringLiteral("Drawn on"),          QStringLiteral("Sheet in file 1"),
                        QStringLiteral("Sheet in file 2"),   QStringLiteral("Differences"),
                        QStringLiteral("Different values"),  QStringLiteral("Missing in file 1"),
                        QStringLiteral("Missing in file 2")};
    if (formulas)
        columns << QStringLiteral("Different formulas");
    columns << QStringLiteral("Rows added") << QStringLiteral("Rows removed") << QStringLiteral("Columns added")
            << QStringLiteral("Columns removed") << QStringLiteral("Note");
    return columns;
}

QString differencesSheetsHeading() { return QStringLiteral("Differences listed on"); }
QString differencesRowsLabel() { return QStringLiteral("rows"); }

QString rowsCutNote() { return QStringLiteral("Drawn down to the last row a sheet holds; every difference is listed"); }
QString columnsCutNote()
{
    return QStringLiteral("Drawn up to the last column a sheet holds; every difference is listed");
}

// The limit is grouped like every other count, so 10000 reads "10,000".
QString commentsCutNote(std::uint32_t limit)
{
    return QStringLiteral("Only the first %1 changed cells of the workbook have a comment with file 1's value; "
                          "the Differences sheet lists both values of every one")
        .arg(count(limit));
}

// These are the texts of the Summary's colour key, one line for each kind of coloured cell in the
// drawn sheets.
QString coloursHeading() { return QStringLiteral("Colours of the drawn sheets"); }
QString differentColour() { return QStringLiteral("Different value: file 2's value, file 1's in the comment"); }
QString formulaColour() { return QStringLiteral("Different formula, the values agree: both formulas in the comment"); }
QString lackingInFile1Colour() { return QStringLiteral("Missing in file 1: file 2's value"); }
QString lackingInFile2Colour() { return QStringLiteral("Missing in file 2: file 1's value"); }
QString addedColour() { return QStringLiteral("Row or column added in file 2"); }
QString removedColour() { return QStringLiteral("Row or column removed from file 1"); }
QString gapColour() { return QStringLiteral("Empty rows or columns drawn as one"); }

} // namespace duolex::workbook_texts
