#pragma once

#include "engine/comparison_rules.h"
#include "engine/comparison_sink.h"
#include "report/drawing_layout.h"
#include "report/html_text.h"
#include "report/report_texts.h"

#include <QString>

// Every literal piece of the two documents lives here. The document writer
// (report_documents.h) decides which pieces to append and in which order;
// these functions give their text.
// Slots that carry cell texts, sheet names, paths or anchors are HTML-escaped
// on the way in; pass them as they are.
namespace duolex::pieces {

// Frames. A document is its frame's head, the body the comparison built and
// the frame's tail.
struct DocumentFrame {
    HtmlText head;
    std::string_view tail;
};
DocumentFrame reportFrame(const HtmlText& heading, const QString& timestamp, const HtmlText& areasText);
DocumentFrame visualizedFrame(const HtmlText& heading, const QString& timestamp, const HtmlText& areasText);
HtmlText comparisonHeading(const QString& filePath1, const QString& filePath2);

// Report rows, appended to the report's rows.
void missingValueRow(HtmlText& out, const QString& lackingPath, const QString& anchor);
void differentValueRow(HtmlText& out, const QString& anchor, const QString& value1, const QString& value2);
// Formulas compared: a value that differs as the formulas do, each with its
// formula under it; a formula that differs where the values agree.
void differentValueRow(HtmlText& out, const QString& anchor, const QString& value1, const QString& value2,
                       const QString& formula1, const QString& formula2);
void differentFormulaRow(HtmlText& out, const QString& anchor, const QString& formula1, const QString& formula2);

// The paragraph that says what a keyed comparison compared; the lists as typed.
enum class KeyedBy { Rows, Columns };
struct ComparedArea {
    QString sheet1;
    QString sheet2;
    QString firstColumn;
    QString lastColumn;
    long long firstRow = 0;
    long long lastRow = 0;
    QString identifying;
    QString ignore;
};
void areasText(HtmlText& out, KeyedBy keyedBy, const ComparedArea& area);

// The rules a comparison was made by, when any, leading the areas text:
// "Rules: numbers within 1e-9, case ignored, sheet Log skipped".
void rulesText(HtmlText& out, const ComparisonRules& rules);
// The same sentence as plain text, empty without rules.
QString rulesSentence(const ComparisonRules& rules);

// What aligning a block's rows and columns found, added to the areas text:
// one line per block, led by the sheet's name where a drawing has several.
void alignmentText(HtmlText& out, const QString& sheetName, const LinesAligned& rows, const LinesAligned& columns);

// Aligned blocks: the anchor of a cell of a row or column only in file 2
// (`sheetPrefix` is the drawn sheet's name and "!", `cell` its place in file
// 2, "B7"), and the anchor name of an added or
// removed row's or column's header (`line` is "@7" for row 7, or the letters).
QString fileTwoAnchor(const QString& sheetPrefix, const QString& cell);
QString alignedLineAnchorName(const QString& path, const QString& sheetName, const QString& line);

// The table the keyed comparisons put their report rows in.
void reportTableStart(HtmlText& out);

// How much of its block a drawing shows (DrawnPart). A table drawn in part
// says so above it, with the block's size.
using duolex::DrawnPart;
struct DrawingExtent {
    DrawnPart part = DrawnPart::Whole;
    long long rows = 0;
    long long columns = 0;
};

// Drawing pieces, appended to `out` (the visualized body or a row being built).
void sheetTableHead(HtmlText& out, const QString& sheetName, long long columns, const DrawingExtent& extent = {});
void rowsTableHead(HtmlText& out, const QString& firstRow, const QString& lastRow, long long columns,
                   const DrawingExtent& extent = {});
void columnsTableHead(HtmlText& out, const QString& firstColumn, const QString& lastColumn, long long columns,
                      const DrawingExtent& extent = {});
void cornerCell(HtmlText& out);
void columnHeaderCell(HtmlText& out, const QString& letters);
void rowHeaderCell(HtmlText& out, long long row);
void rowStart(HtmlText& out);
void rowEnd(HtmlText& out);
void tableEnd(HtmlText& out);
void equalCell(HtmlText& out, const QString& value);
void equalCellWithSpacer(HtmlText& out, const QString& value);
void changedCell(HtmlText& out, const QString& anchor, const QString& value1, const QString& value2);
// A cell whose texts differ but which the rules make equal: drawn as equal,
// with file 1's text, both texts in its title.
void ruleEqualCell(HtmlText& out, const QString& value1, const QString& value2);
void ruleEqualCellWithSpacer(HtmlText& out, const QString& value1, const QString& value2);
// Formulas compared: a changed cell whose formulas differ too, both in its
// title; a cell whose formula changed and whose value did not, drawn in a
// colour of its own with both formulas in its title.
void changedCell(HtmlText& out, const QString& anchor, const QString& value1, const QString& value2,
                 const QString& formula1, const QString& formula2);
void formulaChangedCell(HtmlText& out, const QString& anchor, const QString& value, const QString& formula1,
                        const QString& formula2);
void splitChangedCell(HtmlText& out, const QString& anchor, const QString& value1, const QString& value2);
// `cell` is the column letters and row number of the cell ("B3").
void missingValueCell(HtmlText& out, const QString& lackingPath, const QString& lackingSheet, const QString& cell,
                      const QString& anchor, const QString& presentValue);
void missingValueCellWithSpacer(HtmlText& out, const QString& lackingPath, const QString& lackingSheet,
                                const QString& cell, const QString& anchor, const QString& presentValue);
void addedCell(HtmlText& out, const QString& anchorName, const QString& text);
void removedCell(HtmlText& out, const QString& anchorName, const QString& text);

// Gaps: a run of rows or columns empty in both files, drawn as one. The
// header of a gap column names its first and last column and how many there
// are; a gap row names its first and last row and says how many across the
// `span` table columns beside; a gap cell, in a gap column or between the
// cells of a row drawn in part, names its columns across `span` table columns.
void gapColumnHeaderCell(HtmlText& out, const QString& firstLetters, const QString& lastLetters, long long count);
void gapRow(HtmlText& out, long long firstRow, long long lastRow, long long span);
void gapCell(HtmlText& out, const QString& firstLetters, const QString& lastLetters, long long span);

} // namespace duolex::pieces
