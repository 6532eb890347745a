#pragma once

#include "engine/comparison_request.h"
#include "engine/comparison_sink.h"
#include "report/drawing_layout.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// Every fixed text of the workbook report lives here: its sheets' names,
// headings, labels, the kinds of difference, and the sentences it composes.
// The writer (workbook_report.h) decides where each goes.
namespace duolex::workbook_texts {

// The report's own sheets. A compared sheet of the same name is drawn under
// another (workbook_report.h, reportSheetName).
QString summarySheet();
QString differencesSheet();

// The Differences sheet's columns, left to right; the formulas' only when
// the run compared formulas.
QStringList differenceColumns(bool formulas);

// The kind of a difference, as the Differences sheet names it.
enum class Kind : std::uint8_t {
    DifferentValue,
    DifferentFormula,
    MissingInFile1,
    MissingInFile2,
    RowRemoved,
    RowAdded,
    ColumnRemoved,
    ColumnAdded,
};
QString kindText(Kind kind);
// The kind of a compared cell that differs.
Kind kindOf(CellOutcome outcome);

// The first line of a compared sheet's drawing: which sheet of each file it
// shows, what was compared there (`area`: the keyed kinds' area, or empty),
// and how much of it is drawn.
QString blockTitle(const ComparedBlock& block, const QString& area, DrawnPart part);
// A folded run of rows ("5:70000", "69,996 empty rows") or columns
// ("F:KZ, 300 empty columns").
QString gapRowHeader(std::uint32_t firstRow, std::uint32_t lastRow);
QString gapRowLabel(std::uint32_t count);
QString gapColumnHeader(const QString& firstLetters, const QString& lastLetters, std::uint32_t count);
// What the comment of a drawn cell says: file 1's value of a changed cell,
// and the formulas where they differ ("none" for a cell without one).
QString fileOneComment(const QString& text1);
QString formulasComment(const QString& formula1, const QString& formula2);

// The Summary sheet.
QString summaryTitle();
QString fileHeading(int file);
QString pathLabel();
QString sizeLabel();
QString modifiedLabel();
QString comparedLabel();
QString modeText(CompareMode mode);
QString formulasLabel();
QString formulasText(bool compared);
QString areasLabel();
QString writtenLabel();
// The keyed kinds' area ("Records and Records: columns A - F, rows 2 - 100;
// identifying columns A; ignore columns C"), and a range's ("Data!B2:D9 and
// Data!A1:C8").
QString keyedArea(const ComparedBlock& block);
QString rangeArea(const QString& sheet1, const QString& range1, const QString& sheet2, const QString& range2);
// What aligning a block found ("Rows aligned by content: 2 added, 1 removed, 0 moved"), led by the sheet's
// name where `sheet` is not empty; empty when nothing was aligned.
QString alignmentLine(const QString& sheet, const LinesAligned& rows, const LinesAligned& columns);

QString countsHeading();
QString differencesLabel();
QString differentValuesLabel();
QString missingInFile1Label();
QString missingInFile2Label();
QString differentFormulasLabel();
QString rowsAddedLabel();
QString rowsRemovedLabel();
QString columnsAddedLabel();
QString columnsRemovedLabel();
QString rowsReplacedLabel();
QString columnsReplacedLabel();

QString noticesHeading();
QString noNotices();

QString sheetsHeading();
// The columns of the Summary's list of compared sheets.
QStringList sheetColumns(bool formulas);
QString differencesSheetsHeading();
QString differencesRowsLabel();
// Why a compared sheet is drawn in part (Excel's grid ends first).
QString rowsCutNote();
QString columnsCutNote();
// Changed cells past the first `limit` of the workbook have no comment.
QString commentsCutNote(std::uint32_t limit);

QString coloursHeading();
// The legend: one line per colour of the drawings.
QString differentColour();
QString formulaColour();
QString lackingInFile1Colour();
QString lackingInFile2Colour();
QString addedColour();
QString removedColour();
QString gapColour();

} // namespace duolex::workbook_texts
