#include "report/report_pieces.h"

#include "report/html_text.h"

#include <algorithm>

namespace duolex::pieces {
namespace {

constexpr QStringView kLinkTail(
    u"\" target=\"Visualized\" onclick=\"Visualized=window.open(this.href,'Visualized');Visualized.focus();\">");
constexpr QStringView kFocusFrame(
    u" href=#null onfocus=\"this.parentElement.style.border='0.2mm solid red';\" "
    u"onblur=\"this.parentElement.style.border='0.2mm solid white';\" name=\"");
// The comment opening, and the added and removed openings built on it.
constexpr QStringView kCommentOpening(u"'><a class=\"nullhref\"");
constexpr QStringView kChangedOpening(u"<td class='data'><a class='nullhref'");

void link(QString& out, const QString& anchor)
{
    out += u"visualized.htm#";
    appendEscaped(out, anchor);
    out += kLinkTail;
    appendEscaped(out, anchor);
}

// The line above a table drawn in part.
void extentNote(QString& out, const DrawingExtent& extent)
{
    if (extent.part == DrawnPart::Whole)
        return;
    const bool lines = extent.part == DrawnPart::ValueLines;
    out += lines ? QStringView(u"<p>Only the rows and columns that hold a value in either file are drawn: ")
                 : QStringView(u"<p>Only the cells that hold a value in either file are drawn: ");
    out += u"the block of ";
    out += QString::number(extent.rows);
    out += u" rows by ";
    out += QString::number(extent.columns);
    out += lines ? QStringView(u" columns is too large to draw whole. Each run of empty rows or columns is one gap.")
                 : QStringView(u" columns is too large to draw whole, even without its empty rows and columns. "
                               u"Each run of empty cells is one gap, named by its columns.");
    out += u" Every difference is drawn.</p>";
}

// A table cell across `span` columns; browsers take at most 1000.
void spanningCell(QString& out, QStringView opening, long long span)
{
    out += opening;
    if (span > 1) {
        out += u" colspan=";
        out += QString::number(std::min(span, 1000LL));
    }
    out += u">";
}

void columnRange(QString& out, const QString& firstLetters, const QString& lastLetters)
{
    out += firstLetters;
    if (lastLetters != firstLetters) {
        out += QLatin1Char(':');
        out += lastLetters;
    }
}

// The legend and table head of the keyed drawings: "Rows" or "Columns".
void keyedTableHead(QString& out, bool rows, const QString& first, const QString& last, long long columns,
                    const DrawingExtent& extent)
{
    out += (rows ? QStringView(u"<font size=+1>Rows ") : QStringView(u"<font size=+1>Columns "));
    appendEscaped(out, first);
    out += u" - ";
    appendEscaped(out, last);
    out += u"&nbsp;&nbsp;&nbsp;(<span style='background-color:#3366FF'>&nbsp;&nbsp;</span>&nbsp; - ";
    out += (rows ? QStringView(u"Row added") : QStringView(u"Column added"));
    out += u"&nbsp;&nbsp;&nbsp;<span style='background-color:#FF6666'>&nbsp;&nbsp;</span>&nbsp; - ";
    out += (rows ? QStringView(u"Row removed") : QStringView(u"Column removed"));
    out += u")</Font>";
    extentNote(out, extent);
    out += u"<table colls=";
    out += QString::number(columns);
    out += u"><tr>";
}

void missingCellStart(QString& out, const QString& lackingPath, const QString& lackingSheet, const QString& cell,
                      const QString& anchor, const QString& presentValue)
{
    out += u"<td class='comment' title='Missing value: in ";
    appendEscaped(out, lackingPath);
    out += QLatin1Char('!');
    appendEscaped(out, lackingSheet);
    out += QLatin1Char('!');
    appendEscaped(out, cell);
    out += kCommentOpening;
    out += kFocusFrame;
    appendEscaped(out, anchor);
    out += u"\">&nbsp;";
    appendEscaped(out, presentValue);
    out += u" <span style='background-color: yellow'></span>&nbsp;</a></td>";
}

void anchoredCell(QString& out, const char* cssClass, const QString& anchorName, const QString& text)
{
    out += u"<td class='";
    out += QLatin1String(cssClass);
    out += u"'><a class=\"nullhref\"";
    out += kFocusFrame;
    appendEscaped(out, anchorName);
    out += u"\">";
    appendEscaped(out, text);
    out += u"</a></td>";
}

// A changed cell: both values, `between` them (one table cell, or two).
void changedCellWith(QString& out, const QString& anchor, const QString& value1, QStringView between,
                     const QString& value2)
{
    out += kChangedOpening;
    out += kFocusFrame;
    appendEscaped(out, anchor);
    out += u"\">&nbsp;";
    appendEscaped(out, value1);
    out += between;
    appendEscaped(out, value2);
    out += u"</span>&nbsp;</a></td>";
}

} // namespace

QString comparisonHeading(const QString& filePath1, const QString& filePath2)
{
    QString out = QStringLiteral("<h2>Comparison between <a href=\"file:///");
    appendEscaped(out, filePath1);
    out += u"\">";
    appendEscaped(out, filePath1);
    out += u"</a> and <a href=\"file:///";
    appendEscaped(out, filePath2);
    out += u"\">";
    appendEscaped(out, filePath2);
    out += u"</a></h2>";
    return out;
}

DocumentFrame reportFrame(const QString& heading, const QString& timestamp, const QString& areasText)
{
    QString out;
    out += u"<html><head><title>Duolex - Report</title><style type=\"text/css\">"
    u"td {background-color : #EEEEEE}</style></head><body>";
    out += heading;
    out += u"<h3>";
    out += timestamp;
    out += u"</h3><p><font size=+1>";
    out += areasText;
    out += u"</font></p><table>";
    return {out, u"</table></body></html>"};
}

DocumentFrame visualizedFrame(const QString& heading, const QString& timestamp, const QString& areasText)
{
    QString out;
    out += u"<html><head><title>Duolex - Differences Visualized Report</title><style type=\"text/css\">"
    u"td.header {color:blue; background-color:#FFFFFF;border:0.2mm solid white;text-align:center} ";
    out += u"td.added {color:black;background-color:#3366FF;border:0.2mm solid white; text-align:center} "
    u"td.removed {color:black;background-color:#FF6666;border:0.2mm solid white; text-align:center} "
    u"td.formula {background-color:#CCEEEE;border:0.2mm solid white} ";
    out += u"td.comment {background-color:#EEEECC;border:0.2mm solid white} "
    u"td.data {background-color:#EEEEEE;border:0.2mm solid white} "
    u"a.nullhref {text-decoration:none; color#:000000;}</style>"
    u"<script for=window event=onload language=\"JScript\"> ";
    out += u"window.name=\"Visualized\";</script></head><body>";
    out += heading;
    out += u"<h3>";
    out += timestamp;
    out += u"</h3><p><font size=+1>";
    out += areasText;
    out += u"</font></p>";
    return {out, u"</body></html>"};
}

void missingValueRow(QString& out, const QString& lackingPath, const QString& anchor)
{
    out += u"<tr><td align=left>Missing value in </td><td colspan=3 align=left>";
    appendEscaped(out, lackingPath);
    out += u"!<a href=\"";
    link(out, anchor);
    out += u"</a></td></tr>";
}

void differentValueRow(QString& out, const QString& anchor, const QString& value1, const QString& value2)
{
    out += u"<tr><td align=left>Different value</td><td><a href=\"";
    link(out, anchor);
    out += u"</a></td><td>";
    appendEscaped(out, value1);
    out += u"</td><td>";
    appendEscaped(out, value2);
    out += u"</td></tr>";
}

void areasText(QString& out, KeyedBy keyedBy, const ComparedArea& area)
{
    const bool rows = keyedBy == KeyedBy::Rows;
    out += u"Compared areas: ";
    appendEscaped(out, area.sheet1);
    out += u" and ";
    appendEscaped(out, area.sheet2);
    out += u"<br>Start column: ";
    appendEscaped(out, area.firstColumn);
    out += u"; end column: ";
    appendEscaped(out, area.lastColumn);
    out += u"<br>Start row: ";
    out += QString::number(area.firstRow);
    out += u"; end row: ";
    out += QString::number(area.lastRow);
    out += u"<br>";
    if (!area.identifying.isEmpty()) {
        out += rows ? QStringView(u"Identifying columns: ") : QStringView(u"Identifying rows: ");
        appendEscaped(out, area.identifying);
        out += u"<br>";
    }
    if (!area.ignore.isEmpty()) {
        out += rows ? QStringView(u"Ignore columns: ") : QStringView(u"Ignore rows: ");
        appendEscaped(out, area.ignore);
    }
}

void reportTableStart(QString& out) { out += u"<table>"; }

void sheetTableHead(QString& out, const QString& sheetName, long long columns, const DrawingExtent& extent)
{
    out += u"<h3>";
    appendEscaped(out, sheetName);
    out += u"</h3>";
    extentNote(out, extent);
    out += u"<table colls=";
    out += QString::number(columns);
    out += u"><tr>";
}

void rowsTableHead(QString& out, const QString& firstRow, const QString& lastRow, long long columns,
                   const DrawingExtent& extent)
{
    keyedTableHead(out, true, firstRow, lastRow, columns, extent);
}

void columnsTableHead(QString& out, const QString& firstColumn, const QString& lastColumn, long long columns,
                      const DrawingExtent& extent)
{
    keyedTableHead(out, false, firstColumn, lastColumn, columns, extent);
}

void cornerCell(QString& out) { out += u"<td class='header'></td>"; }

void columnHeaderCell(QString& out, const QString& letters)
{
    out += u"<td class='header'>";
    out += letters;
    out += u"</td>";
}

void rowHeaderCell(QString& out, long long row)
{
    out += u"<td class='header'>";
    out += QString::number(row);
    out += u"</td>";
}

void rowStart(QString& out) { out += u"<tr>"; }
void rowEnd(QString& out) { out += u"</tr>"; }
void tableEnd(QString& out) { out += u"</table>"; }

void equalCell(QString& out, const QString& value)
{
    out += u"<td class='data'>&nbsp;";
    appendEscaped(out, value);
    out += u"&nbsp;</td>";
}

void equalCellWithSpacer(QString& out, const QString& value)
{
    out += u"<td class='data'>&nbsp;";
    appendEscaped(out, value);
    out += u"&nbsp;</td><td>&nbsp</td>";
}

void changedCell(QString& out, const QString& anchor, const QString& value1, const QString& value2)
{
    changedCellWith(out, anchor, value1, u" <span style='background-color: yellow'>", value2);
}

void splitChangedCell(QString& out, const QString& anchor, const QString& value1, const QString& value2)
{
    changedCellWith(out, anchor, value1, u"</td><td> <span style='background-color: yellow'>", value2);
}

void missingValueCell(QString& out, const QString& lackingPath, const QString& lackingSheet, const QString& cell,
                      const QString& anchor, const QString& presentValue)
{
    missingCellStart(out, lackingPath, lackingSheet, cell, anchor, presentValue);
}

void missingValueCellWithSpacer(QString& out, const QString& lackingPath, const QString& lackingSheet,
                                const QString& cell, const QString& anchor, const QString& presentValue)
{
    missingCellStart(out, lackingPath, lackingSheet, cell, anchor, presentValue);
    out += u"<td>&nbsp</td>";
}

namespace {

void alignedLines(QString& out, const char16_t* what, const LinesAligned& lines)
{
    out += what;
    out += lines.byKey ? QStringView(u" aligned by key: ") : QStringView(u" aligned by content: ");
    out += QString::number(lines.added);
    out += u" added, ";
    out += QString::number(lines.removed);
    out += u" removed, ";
    out += QString::number(lines.moved);
    out += u" moved";
    if (lines.byPosition)
        out += u" (where too many differ to align, paired by position)";
}

} // namespace

void alignmentText(QString& out, const QString& sheetName, const LinesAligned& rows, const LinesAligned& columns)
{
    if (!rows.aligned && !columns.aligned)
        return;
    if (!out.isEmpty() && !out.endsWith(u"<br>"))
        out += u"<br>";
    if (!sheetName.isEmpty()) {
        appendEscaped(out, sheetName);
        out += u": ";
    }
    if (columns.aligned)
        alignedLines(out, sheetName.isEmpty() ? u"Columns" : u"columns", columns);
    if (rows.aligned) {
        if (columns.aligned)
            out += u"; ";
        alignedLines(out, sheetName.isEmpty() && !columns.aligned ? u"Rows" : u"rows", rows);
    }
    out += u"<br>";
}

QString fileTwoAnchor(const QString& sheetPrefix, const QString& cell)
{
    return sheetPrefix + cell + QStringLiteral(" (file 2)");
}

QString alignedLineAnchorName(const QString& path, const QString& sheetName, const QString& line)
{
    return path + QLatin1Char('!') + sheetName + QLatin1Char('!') + line;
}

void addedCell(QString& out, const QString& anchorName, const QString& text)
{
    anchoredCell(out, "added", anchorName, text);
}

void removedCell(QString& out, const QString& anchorName, const QString& text)
{
    anchoredCell(out, "removed", anchorName, text);
}

void gapColumnHeaderCell(QString& out, const QString& firstLetters, const QString& lastLetters, long long count)
{
    out += u"<td class='header'>";
    columnRange(out, firstLetters, lastLetters);
    out += u"<br>";
    out += QString::number(count);
    out += count == 1 ? QStringView(u" empty column</td>") : QStringView(u" empty columns</td>");
}

void gapRow(QString& out, long long firstRow, long long lastRow, long long span)
{
    out += u"<tr><td class='header'>";
    out += QString::number(firstRow);
    if (lastRow != firstRow) {
        out += QLatin1Char(':');
        out += QString::number(lastRow);
    }
    out += u"</td>";
    spanningCell(out, u"<td class='formula'", span);
    const long long count = lastRow - firstRow + 1;
    out += QString::number(count);
    out += count == 1 ? QStringView(u" empty row</td>") : QStringView(u" empty rows</td>");
}

void gapCell(QString& out, const QString& firstLetters, const QString& lastLetters, long long span)
{
    spanningCell(out, u"<td class='formula'", span);
    columnRange(out, firstLetters, lastLetters);
    out += u"</td>";
}

} // namespace duolex::pieces
