/*
 * Writes the HTML fragments of the two documents into HtmlText buffers: the report's rows, each
 * naming a difference and linking into the drawing, and the drawing's headings, header, gap and
 * value cells. Every text from a workbook, path or sheet name goes in through appendEscaped, while
 * the documents' own markup is appended as ASCII. A report link and the drawn cell it points to
 * must be given the same anchor string: link() writes it after "visualized.htm#", and the drawn
 * cells write it into their anchor's name attribute through kFocusFrame.
 */
#include "report/report_pieces.h"

#include "report/html_text.h"

#include <algorithm>
#include <utility>

namespace duolex::pieces {
namespace {

// Closes the href value and opens the link in a window named Visualized; visualizedFrame's onload
// script gives the drawing's window that name, so later links reuse it.
constexpr std::string_view kLinkTail(
    "\" target=\"Visualized\" onclick=\"Visualized=window.open(this.href,'Visualized');Visualized.focus();\">");
// Focusing a drawn cell's anchor borders its table cell (the anchor's parent) in red, and leaving
// it restores the white border the cell classes set. It ends inside an open name attribute, so
// callers follow it with the escaped anchor and a closing quote.
constexpr std::string_view kFocusFrame(
    " href=#null onfocus=\"this.parentElement.style.border='0.2mm solid red';\" "
    "onblur=\"this.parentElement.style.border='0.2mm solid white';\" name=\"");
// The comment opening, and the added and removed openings built on it.
constexpr std::string_view kCommentOpening("'><a class=\"nullhref\"");
// Opens a data cell and its anchor; kFocusFrame completes the anchor's attributes.
constexpr std::string_view kChangedOpening("<td class='data'><a class='nullhref'");

// Writes the href value and the link text; the caller has opened the href attribute and closes the
// link. The anchor is escaped both times, so a quote in a sheet name cannot end the attribute.
void link(HtmlText& out, const QString& anchor)
{
    out += "visualized.htm#";
    appendEscaped(out, anchor);
    out += kLinkTail;
    appendEscaped(out, anchor);
}

// The line above a table drawn in part.
void extentNote(HtmlText& out, const DrawingExtent& extent)
{
    // A table drawn whole needs no note.
    if (extent.part == DrawnPart::Whole)
        return;
    // The two partial forms: whole empty rows and columns left out, or single empty cells left
    // out.
    const bool lines = extent.part == DrawnPart::ValueLines;
    out += lines ? std::string_view("<p>Only the rows and columns that hold a value in either file are drawn: ")
                 : std::string_view("<p>Only the cells that hold a value in either file are drawn: ");
    out += "the block of ";
    // E.g. 5000 rows and 300 columns give "the block of 5000 rows by 300 columns".
    out.addNumber(extent.rows);
    out += " rows by ";
    out.addNumber(extent.columns);
    out += lines ? std::string_view(" columns is too large to draw whole. Each run of empty rows or columns is one gap.")
                 : std::string_view(" columns is too large to draw whole, even without its empty rows and columns. "
                               "Each run of empty cells is one gap, named by its columns.");
    out += " Every difference is drawn.</p>";
}

// A table cell across `span` columns; browsers take at most 1000.
void spanningCell(HtmlText& out, std::string_view opening, long long span)
{
    out += opening;
    // A span of one writes no colspan, and a span of 2500 is written as colspan=1000. The opening
    // must leave its tag open for this.
    if (span > 1) {
        out += " colspan=";
        out.addNumber(std::min(span, 1000LL));
    }
    out += ">";
}

void columnRange(HtmlText& out, const QString& firstLetters, const QString& lastLetters)
{
    appendEscaped(out, firstLetters);
    // A single column shows its letters once, "C"; a run shows "C:F".
    if (lastLetters != firstLetters) {
        out += ':';
        appendEscaped(out, lastLetters);
    }
}

// The legend and table head of the keyed drawings: "Rows" or "Columns".
void keyedTableHead(HtmlText& out, bool rows, const QString& first, const QString& last, long long columns,
                    const DrawingExtent& extent)
{
    out += (rows ? std::string_view("<font size=+1>Rows ") : std::string_view("<font size=+1>Columns "));
    appendEscaped(out, first);
    out += " - ";
    appendEscaped(out, last);
    // The legend's colours are those of the td.added and td.removed classes in visualizedFrame.
    out += "&nbsp;&nbsp;&nbsp;(<span style='background-color:#3366FF'>&nbsp;&nbsp;</span>&nbsp; - ";
    out += (rows ? std::string_view("Row added") : std::string_view("Column added"));
    out += "&nbsp;&nbsp;&nbsp;<span style='background-color:#FF6666'>&nbsp;&nbsp;</span>&nbsp; - ";
    out += (rows ? std::string_view("Row removed") : std::string_view("Column removed"));
    out += ")</Font>";
    extentNote(out, extent);
    // The table and its header row are left open; the caller appends the header cells after it.
    out += "<table colls=";
    out.addNumber(columns);
    out += "><tr>";
}

void missingCellStart(HtmlText& out, const QString& lackingPath, const QString& lackingSheet, const QString& cell,
                      const QString& anchor, const QString& presentValue)
{
    // The title is single-quoted and closed by the leading quote of kCommentOpening; escaping
    // turns a quote in a path into an entity, so it cannot end the title early. E.g. a.xlsx, sheet
    // Data and cell B3 give "Missing value: in a.xlsx!Data!B3".
    out += "<td class='comment' title='Missing value: in ";
    appendEscaped(out, lackingPath);
    out += '!';
    appendEscaped(out, lackingSheet);
    out += '!';
    appendEscaped(out, cell);
    out += kCommentOpening;
    out += kFocusFrame;
    appendEscaped(out, anchor);
    // The present value is shown, followed by an empty yellow span.
    out += "\">&nbsp;";
    appendEscaped(out, presentValue);
    out += " <span style='background-color: yellow'></span>&nbsp;</a></td>";
}

void anchoredCell(HtmlText& out, const char* cssClass, const QString& anchorName, const QString& text)
{
    out += "<td class='";
    // cssClass goes in unescaped; the only callers pass the literals "added" and "removed".
    out += cssClass;
    out += "'><a class=\"nullhref\"";
    out += kFocusFrame;
    appendEscaped(out, anchorName);
    out += "\">";
    appendEscaped(out, text);
    out += "</a></td>";
}

// A changed cell: both values, `between` them (one table cell, or two).
void changedCellWith(HtmlText& out, const QString& anchor, const QString& value1, std::string_view between,
                     const QString& value2)
{
    out += kChangedOpening;
    out += kFocusFrame;
    appendEscaped(out, anchor);
    out += "\">&nbsp;";
    appendEscaped(out, value1);
    // `between` opens the yellow span that the tail closes; splitChangedCell's also ends the table
    // cell and starts another, so value2 lands in a table column of its own.
    out += between;
    appendEscaped(out, value2);
    out += "</span>&nbsp;</a></td>";
}

} // namespace

HtmlText comparisonHeading(const QString& filePath1, const QString& filePath2)
{
    HtmlText out;
    out += "<h2>Comparison between <a href=\"file:///";
    appendEscaped(out, filePath1);
    out += "\">";
    appendEscaped(out, filePath1);
    out += "</a> and <a href=\"file:///";
    appendEscaped(out, filePath2);
    out += "\">";
    appendEscaped(out, filePath2);
    out += "</a></h2>";
    return out;
}

// The head ends with an open table, so the report rows go straight into it and the tail closes it.
// The timestamp is added as HTML and the areas text is already HTML, so neither is escaped again.
DocumentFrame reportFrame(const HtmlText& heading, const QString& timestamp, const HtmlText& areasText)
{
    HtmlText out;
    out += "<html><head><title>Duolex - Report</title><style type=\"text/css\">"
    "td {background-color : #EEEEEE}</style></head><body>";
    out += heading;
    out += "<h3>";
    out.addUnescaped(timestamp);
    out += "</h3><p><font size=+1>";
    out += areasText;
    out += "</font></p><table>";
    return {std::move(out), "</table></body></html>"};
}

DocumentFrame visualizedFrame(const HtmlText& heading, const QString& timestamp, const HtmlText& areasText)
{
    HtmlText out;
    out += "<html><head><title>Duolex - Differences Visualized Report</title><style type=\"text/css\">"
    "td.header {color:blue; background-color:#FFFFFF;border:0.2mm solid white;text-align:center} ";
    out += "td.added {color:black;background-color:#3366FF;border:0.2mm solid white; text-align:center} "
    "td.removed {color:black;background-color:#FF6666;border:0.2mm solid white; text-align:center} "
    "td.formula {background-color:#CCEEEE;border:0.2mm solid white} ";
    out += "td.comment {background-color:#EEEECC;border:0.2mm solid white} "
    "td.data {background-color:#EEEEEE;border:0.2mm solid white} "
    "a.nullhref {text-decoration:none; color#:000000;}</style>"
    "<script for=window event=onload language=\"JScript\"> ";
    out += "window.name=\"Visualized\";</script></head><body>";
    out += heading;
    out += "<h3>";
    out.addUnescaped(timestamp);
    out += "</h3><p><font size=+1>";
    out += areasText;
    out += "</font></p>";
    // No table is left open: each drawn block opens and closes its own.
    return {std::move(out), "</body></html>"};
}

// The label, then over three columns the lacking file's path, '!' and a link to the drawn cell,
// e.g. "a.xlsx!Data!B3" for the anchor "Data!B3".
void missingValueRow(HtmlText& out, const QString& lackingPath, const QString& anchor)
{
    out += "<tr><td align=left>Missing value in </td><td colspan=3 align=left>";
    appendEscaped(out, lackingPath);
    out += "!<a href=\"";
    link(out, anchor);
    out += "</a></td></tr>";
}

// Four columns: the label, the link, then file 1's value and file 2's value.
void differentValueRow(HtmlText& out, const QString& anchor, const QString& value1, const QString& value2)
{
    out += "<tr><td align=left>Different value</td><td><a href=\"";
    link(out, anchor);
    out += "</a></td><td>";
    appendEscaped(out, value1);
    out += "</td><td>";
    appendEscaped(out, value2);
    out += "</td></tr>";
}

// As above, with each value's formula under it.
void differentValueRow(HtmlText& out, const QString& anchor, const QString& value1, const QString& value2,
                       const QString& formula1, const QString& formula2)
{
    out += "<tr><td align=left>Different value</td><td><a href=\"";
    link(out, anchor);
    out += "</a></td><td>";
    appendEscaped(out, value1);
    out += "<br>";
    appendEscaped(out, formula1);
    out += "</td><td>";
    appendEscaped(out, value2);
    out += "<br>";
    appendEscaped(out, formula2);
    out += "</td></tr>";
}

// Lists the two formulas; no value is shown.
void differentFormulaRow(HtmlText& out, const QString& anchor, const QString& formula1, const QString& formula2)
{
    out += "<tr><td align=left>Different formula</td><td><a href=\"";
    link(out, anchor);
    out += "</a></td><td>";
    appendEscaped(out, formula1);
    out += "</td><td>";
    appendEscaped(out, formula2);
    out += "</td></tr>";
}

void areasText(HtmlText& out, KeyedBy keyedBy, const ComparedArea& area)
{
    const bool rows = keyedBy == KeyedBy::Rows;
    out += "Compared areas: ";
    appendEscaped(out, area.sheet1);
    out += " and ";
    appendEscaped(out, area.sheet2);
    out += "<br>Start column: ";
    appendEscaped(out, area.firstColumn);
    out += "; end column: ";
    appendEscaped(out, area.lastColumn);
    out += "<br>Start row: ";
    out.addNumber(area.firstRow);
    out += "; end row: ";
    out.addNumber(area.lastRow);
    out += "<br>";
    // The identifying and ignored lines name columns when keyed by rows and rows when keyed by
    // columns; either is left out when empty.
    if (!area.identifying.isEmpty()) {
        out += rows ? std::string_view("Identifying columns: ") : std::string_view("Identifying rows: ");
        appendEscaped(out, area.identifying);
        out += "<br>";
    }
    // Unlike the lines before it, this one ends without <br>; alignmentText adds one before any
    // text it writes next.
    if (!area.ignore.isEmpty()) {
        out += rows ? std::string_view("Ignore columns: ") : std::string_view("Ignore rows: ");
        appendEscaped(out, area.ignore);
    }
}

QString rulesSentence(const ComparisonRules& rules)
{
    // No rules give an empty sentence, and rulesText then writes nothing.
    if (rules.isEmpty())
        return {};
    QStringList parts;
    const QString& absolute = rules.toleranceText();
    const QString& relative = rules.relativeToleranceText();
    // Both tolerances join in one clause: "0.01" and "1e-6" give "numbers within 0.01 or 1e-6
    // times the larger".
    if (!absolute.isEmpty() && !relative.isEmpty())
        parts << QStringLiteral("numbers within %1 or %2 times the larger").arg(absolute, relative);
    else if (!absolute.isEmpty())
        parts << QStringLiteral("numbers within %1").arg(absolute);
    else if (!relative.isEmpty())
        parts << QStringLiteral("numbers within %1 times the larger").arg(relative);
    if (rules.ignoresCase())
        parts << QStringLiteral("case ignored");
    if (rules.ignoresBlanks())
        parts << QStringLiteral("blanks ignored");
    // E.g. one skipped sheet Notes gives "sheet Notes skipped"; Notes and Log give "sheets Notes,
    // Log skipped".
    const QStringList& sheets = rules.skippedSheets();
    if (!sheets.isEmpty())
        parts << QStringLiteral("%1 %2 skipped")
                     .arg(sheets.size() == 1 ? QStringLiteral("sheet") : QStringLiteral("sheets"), sheets.join(u", "));
    // One column or row, or a list or run of them.
    const auto lines = [&](const QString& list, const char* one, const char* several) {
        // A comma or a dash marks several: "C" gives "column C skipped", and "C-F" gives "columns
        // C-F skipped".
        if (!list.isEmpty())
            parts << QStringLiteral("%1 %2 skipped")
                         .arg(QLatin1String(list.contains(u',') || list.contains(u'-') ? several : one), list);
    };
    lines(rules.skippedColumnsText(), "column", "columns");
    lines(rules.skippedRowsText(), "row", "rows");
    // E.g. case ignored and rows 3-5 skipped give "Rules: case ignored, rows 3-5 skipped".
    return QStringLiteral("Rules: ") + parts.join(u", ");
}

void rulesText(HtmlText& out, const ComparisonRules& rules)
{
    if (rules.isEmpty())
        return;
    // The sentence holds sheet names and texts taken from the rules, so it is escaped whole.
    appendEscaped(out, rulesSentence(rules));
    out += "<br>";
}

// Opens the table of a keyed block's report rows; blockEnded closes it with tableEnd.
void reportTableStart(HtmlText& out) { out += "<table>"; }

// The sheet's heading, the note for a partial drawing, then the table with its header row left
// open for the column header cells.
void sheetTableHead(HtmlText& out, const QString& sheetName, long long columns, const DrawingExtent& extent)
{
    out += "<h3>";
    appendEscaped(out, sheetName);
    out += "</h3>";
    extentNote(out, extent);
    out += "<table colls=";
    out.addNumber(columns);
    out += "><tr>";
}

void rowsTableHead(HtmlText& out, const QString& firstRow, const QString& lastRow, long long columns,
                   const DrawingExtent& extent)
{
    keyedTableHead(out, true, firstRow, lastRow, columns, extent);
}

void columnsTableHead(HtmlText& out, const QString& firstColumn, const QString& lastColumn, long long columns,
                      const DrawingExtent& extent)
{
    keyedTableHead(out, false, firstColumn, lastColumn, columns, extent);
}

// The empty header cell above the row headers, appended first in the header row.
void cornerCell(HtmlText& out) { out += "<td class='header'></td>"; }

void columnHeaderCell(HtmlText& out, const QString& letters)
{
    out += "<td class='header'>";
    appendEscaped(out, letters);
    out += "</td>";
}

void rowHeaderCell(HtmlText& out, long long row)
{
    out += "<td class='header'>";
    out.addNumber(row);
    out += "</td>";
}

void rowStart(HtmlText& out) { out += "<tr>"; }
void rowEnd(HtmlText& out) { out += "</tr>"; }
void tableEnd(HtmlText& out) { out += "</table>"; }

void equalCell(HtmlText& out, const QString& value)
{
    // The value sits between non-breaking spaces; drawEmptyCell passes an empty value for a cell
    // with no value in either file.
    out += "<td class='data'>&nbsp;";
    appendEscaped(out, value);
    out += "&nbsp;</td>";
}

// Adds an empty table cell after the value, for a keyed column drawn in two table columns once one
// of its values differed.
void equalCellWithSpacer(HtmlText& out, const QString& value)
{
    out += "<td class='data'>&nbsp;";
    appendEscaped(out, value);
    out += "&nbsp;</td><td>&nbsp</td>";
}

// One table cell: file 1's value, then file 2's on yellow.
void changedCell(HtmlText& out, const QString& anchor, const QString& value1, const QString& value2)
{
    changedCellWith(out, anchor, value1, " <span style='background-color: yellow'>", value2);
}

namespace {

// title='In file 1: 979.135851626699; in file 2: 979.135851626695 (equal by the rules)'
void ruleEqualCellWith(HtmlText& out, const QString& value1, const QString& value2)
{
    // The cell shows file 1's value; the title holds both.
    out += "<td class='data' title='In file 1: ";
    appendEscaped(out, value1);
    out += "; in file 2: ";
    appendEscaped(out, value2);
    out += " (equal by the rules)'>&nbsp;";
    appendEscaped(out, value1);
    out += "&nbsp;</td>";
}

} // namespace

void ruleEqualCell(HtmlText& out, const QString& value1, const QString& value2)
{
    ruleEqualCellWith(out, value1, value2);
}

void ruleEqualCellWithSpacer(HtmlText& out, const QString& value1, const QString& value2)
{
    ruleEqualCellWith(out, value1, value2);
    out += "<td>&nbsp</td>";
}

namespace {

// title='Formula in file 1: =B8*2; in file 2: =B8+B8' (no formula: none).
void formulasTitle(HtmlText& out, const QString& formula1, const QString& formula2)
{
    // The leading space and the missing '>' leave the caller's opening tag to be closed after the
    // title.
    out += " title='Formula in file 1: ";
    appendEscaped(out, formula1.isEmpty() ? QStringLiteral("none") : formula1);
    out += "; in file 2: ";
    appendEscaped(out, formula2.isEmpty() ? QStringLiteral("none") : formula2);
    out += "'";
}

} // namespace

// Both values as in the plain changedCell, with the two formulas in the cell's title.
void changedCell(HtmlText& out, const QString& anchor, const QString& value1, const QString& value2,
                 const QString& formula1, const QString& formula2)
{
    out += "<td class='data'";
    formulasTitle(out, formula1, formula2);
    out += "><a class='nullhref'";
    out += kFocusFrame;
    appendEscaped(out, anchor);
    out += "\">&nbsp;";
    appendEscaped(out, value1);
    out += " <span style='background-color: yellow'>";
    appendEscaped(out, value2);
    out += "</span>&nbsp;</a></td>";
}

// Only one value is shown, on its own background colour, with the differing formulas in the title.
void formulaChangedCell(HtmlText& out, const QString& anchor, const QString& value, const QString& formula1,
                        const QString& formula2)
{
    out += "<td class='data' style='background-color:#D9CCF2'";
    formulasTitle(out, formula1, formula2);
    out += "><a class='nullhref'";
    out += kFocusFrame;
    appendEscaped(out, anchor);
    out += "\">&nbsp;";
    appendEscaped(out, value);
    out += "&nbsp;</a></td>";
}

// Two table cells, file 1's value and then file 2's on yellow, for a column drawn in two.
void splitChangedCell(HtmlText& out, const QString& anchor, const QString& value1, const QString& value2)
{
    changedCellWith(out, anchor, value1, "</td><td> <span style='background-color: yellow'>", value2);
}

void missingValueCell(HtmlText& out, const QString& lackingPath, const QString& lackingSheet, const QString& cell,
                      const QString& anchor, const QString& presentValue)
{
    missingCellStart(out, lackingPath, lackingSheet, cell, anchor, presentValue);
}

// The extra cell keeps a split column two table columns wide.
void missingValueCellWithSpacer(HtmlText& out, const QString& lackingPath, const QString& lackingSheet,
                                const QString& cell, const QString& anchor, const QString& presentValue)
{
    missingCellStart(out, lackingPath, lackingSheet, cell, anchor, presentValue);
    out += "<td>&nbsp</td>";
}

namespace {

void alignedLines(HtmlText& out, const char* what, const LinesAligned& lines)
{
    out += what;
    // E.g. by key, 2 added, 1 removed, 0 moved: "Rows aligned by key: 2 added, 1 removed, 0
    // moved".
    out += lines.byKey ? std::string_view(" aligned by key: ") : std::string_view(" aligned by content: ");
    out.addNumber(lines.added);
    out += " added, ";
    out.addNumber(lines.removed);
    out += " removed, ";
    out.addNumber(lines.moved);
    out += " moved";
    if (lines.byPosition)
        out += " (where too many differ to align, paired by position)";
}

} // namespace

void alignmentText(HtmlText& out, const QString& sheetName, const LinesAligned& rows, const LinesAligned& columns)
{
    if (!rows.aligned && !columns.aligned)
        return;
    // Puts each alignment line on its own line after areasText's text, which may end without <br>.
    if (!out.isEmpty() && !out.endsWith("<br>"))
        out += "<br>";
    if (!sheetName.isEmpty()) {
        appendEscaped(out, sheetName);
        out += ": ";
    }
    // The first word is capitalized only when it starts the line: with sheet Data, "Data: columns
    // aligned by ..."; without a sheet and with both, "Columns aligned ...; rows aligned ...".
    if (columns.aligned)
        alignedLines(out, sheetName.isEmpty() ? "Columns" : "columns", columns);
    if (rows.aligned) {
        if (columns.aligned)
            out += "; ";
        alignedLines(out, sheetName.isEmpty() && !columns.aligned ? "Rows" : "rows", rows);
    }
    // The line always ends with <br>, which the next alignmentText checks for.
    out += "<br>";
}

// Keeps a place in file 2 apart from file 1's cell of the same name: "Data!" and "C4" give
// "Data!C4 (file 2)".
QString fileTwoAnchor(const QString& sheetPrefix, const QString& cell)
{
    return sheetPrefix + cell + QStringLiteral(" (file 2)");
}

// ReportDocuments passes "@" and a row number as the line for a row, and column letters for a
// column: sheet Data and "@12" give "<path>!Data!@12".
QString alignedLineAnchorName(const QString& path, const QString& sheetName, const QString& line)
{
    return path + QLatin1Char('!') + sheetName + QLatin1Char('!') + line;
}

void addedCell(HtmlText& out, const QString& anchorName, const QString& text)
{
    anchoredCell(out, "added", anchorName, text);
}

void removedCell(HtmlText& out, const QString& anchorName, const QString& text)
{
    anchoredCell(out, "removed", anchorName, text);
}

// E.g. columns C to F, count 4: "C:F<br>4 empty columns".
void gapColumnHeaderCell(HtmlText& out, const QString& firstLetters, const QString& lastLetters, long long count)
{
    out += "<td class='header'>";
    columnRange(out, firstLetters, lastLetters);
    out += "<br>";
    out.addNumber(count);
    out += count == 1 ? std::string_view(" empty column</td>") : std::string_view(" empty columns</td>");
}

// E.g. rows 10 to 14 across 7 columns: a header cell "10:14", then one cell spanning 7 with "5
// empty rows".
void gapRow(HtmlText& out, long long firstRow, long long lastRow, long long span)
{
    out += "<tr><td class='header'>";
    out.addNumber(firstRow);
    if (lastRow != firstRow) {
        out += ':';
        out.addNumber(lastRow);
    }
    out += "</td>";
    spanningCell(out, "<td class='formula'", span);
    const long long count = lastRow - firstRow + 1;
    out.addNumber(count);
    out += count == 1 ? std::string_view(" empty row</td>") : std::string_view(" empty rows</td>");
}

// A run of empty cells in one row, named by its columns and spanning `span` table columns.
void gapCell(HtmlText& out, const QString& firstLetters, const QString& lastLetters, long long span)
{
    spanningCell(out, "<td class='formula'", span);
    columnRange(out, firstLetters, lastLetters);
    out += "</td>";
}

} // namespace duolex::pieces
