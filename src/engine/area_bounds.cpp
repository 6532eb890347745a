/*
 * Turns the span and bound texts typed for the keyed modes into row and column numbers, and finds
 * the lines the two sheets use. The parsers of cell_reference.h do the reading; these functions
 * reject what did not read and check order, throwing UserMistake with a message that quotes the
 * text. typedBounds builds on rowBoundOf and columnBoundOf and falls back to a last used line,
 * such as the one usedRowSpan or usedColumnSpan gives from the two sheets' value bounds.
 */
#include "engine/area_bounds.h"

#include "common/failure.h"
#include "spreadsheet/cell_range.h"
#include "spreadsheet/sheet.h"
#include "workbook/cell_reference.h"

#include <algorithm>

namespace duolex {
namespace {

AreaSpan spanOf(const QString& span, LineKind kind, const char* form)
{
    // An unreadable span comes back empty; `form` is only the example quoted in the message.
    const std::optional<LineSpan> read = parseLineSpan(span, kind);
    if (!read)
        throw UserMistake(
            QStringLiteral("The span \"%1\" is not of the form %2").arg(quotedText(span), QLatin1String(form)));
    return *read;
}

} // namespace

AreaSpan columnSpanOf(const QString& span) { return spanOf(span, LineKind::Columns, "$A:$F"); }

AreaSpan rowSpanOf(const QString& span) { return spanOf(span, LineKind::Rows, "$1:$20"); }

std::uint32_t rowBoundOf(const QString& text, const QString& caption)
{
    // A result of 0 marks text that did not read as a row, since a valid row is at least 1.
    const std::uint32_t row = parseLine(text, LineKind::Rows);
    if (row == 0)
        throw UserMistake(
            QStringLiteral("%1 \"%2\" is not a row number (1 to %3)").arg(caption, quotedText(text)).arg(kMaxRows));
    return row;
}

std::uint32_t columnBoundOf(const QString& text, const QString& caption)
{
    const std::uint32_t column = parseLine(text, LineKind::Columns);
    if (column == 0)
        throw UserMistake(QStringLiteral("%1 \"%2\" is not a column (letters A to %3)")
                              .arg(caption, quotedText(text), columnLetters(kMaxColumns)));
    return column;
}

AreaSpan typedBounds(const QString& start, const QString& end, bool rows, std::uint32_t lastUsed)
{
    // The caption is built from `which`, so a bad start row reads "Start row "x" is not a row
    // number ...".
    const auto read = [rows](const QString& text, const char* which) {
        const QString caption = QStringLiteral("%1 %2").arg(QLatin1String(which), rows ? u"row" : u"column");
        return rows ? rowBoundOf(text, caption) : columnBoundOf(text, caption);
    };
    const std::uint32_t first = read(start, "Start");
    // A blank end takes the last used line: start 3 with lastUsed 10 gives 3..10, while start 12
    // with lastUsed 10 throws, because the area would be empty.
    if (end.trimmed().isEmpty()) {
        if (lastUsed >= first)
            return {first, lastUsed};
        const QString which = rows ? QStringLiteral("row") : QStringLiteral("column");
        const auto name = [rows](std::uint32_t bound) { return rows ? QString::number(bound) : columnLetters(bound); };
        throw UserMistake(QStringLiteral("The area to compare is empty: the start %1, %2, lies beyond %1 %3, the last "
                                         "that holds a value in either sheet")
                              .arg(which, name(first), name(lastUsed)));
    }
    const std::uint32_t last = read(end, "End");
    // An end equal to the start gives a single line; only a smaller end is refused.
    if (last < first)
        throw UserMistake(rows ? QStringLiteral("Start row must not be greater than end row.")
                               : QStringLiteral("Start column must not be greater than end column."));
    return {first, last};
}

void requireArea(const Sheet& sheet1, const Sheet& sheet2, AreaSpan rows, AreaSpan columns)
{
    // An empty span builds no address and asks nothing of either sheet.
    if (rows.last < rows.first || columns.last < columns.first)
        return;
    // Columns 2 to 4 and rows 2 to 9 give "$B$2:$D$9".
    const QString address = QStringLiteral("$%1$%2:$%3$%4")
                                .arg(columnLetters(columns.first))
                                .arg(rows.first)
                                .arg(columnLetters(columns.last))
                                .arg(rows.last);
    // The returned ranges are discarded; the calls are made only for what Range does with an
    // address the sheet cannot hold.
    sheet1.Range(address);
    sheet2.Range(address);
}

namespace {

// The cells that hold a value in either sheet; A1 when neither holds one.
CellBounds usedByEither(const Sheet& sheet1, const Sheet& sheet2)
{
    CellBounds used;
    for (const Sheet* sheet : {&sheet1, &sheet2}) {
        const CellBounds& bounds = sheet->valueBounds();
        // An empty sheet is skipped, so its bounds cannot widen the union.
        if (bounds.isEmpty())
            continue;
        if (used.isEmpty()) {
            used = bounds;
            continue;
        }
        // The union is the smallest box that holds both: B2:D5 and A3:C9 give A2:D9.
        used = {std::min(used.firstRow, bounds.firstRow), std::min(used.firstColumn, bounds.firstColumn),
                std::max(used.lastRow, bounds.lastRow), std::max(used.lastColumn, bounds.lastColumn)};
    }
    // With no value on either side, A1 is used, so the spans returned are never empty.
    return used.isEmpty() ? CellBounds{1, 1, 1, 1} : used;
}

} // namespace

AreaSpan usedColumnSpan(const Sheet& sheet1, const Sheet& sheet2)
{
    const CellBounds used = usedByEither(sheet1, sheet2);
    return {used.firstColumn, used.lastColumn};
}

AreaSpan usedRowSpan(const Sheet& sheet1, const Sheet& sheet2)
{
    const CellBounds used = usedByEither(sheet1, sheet2);
    return {used.firstRow, used.lastRow};
}

} // namespace duolex
