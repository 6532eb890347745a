#include "spreadsheet/range_address.h"

#include "workbook/cell_reference.h"

#include <QList>
#include <algorithm>

namespace duolex {
namespace {

// One side of an area: letters, digits, or both, each optionally after "$".
struct Corner {
    std::uint32_t column = 0; // 0: no letters
    std::uint32_t row = 0;    // 0: no digits
};

std::optional<Corner> parseCorner(QStringView text, SheetLimits limits)
{
    Corner corner;
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'$')
        ++i;
    const qsizetype lettersStart = i;
    while (i < text.size() && text[i].isLetter() && text[i].unicode() < 128)
        ++i;
    if (i > lettersStart) {
        corner.column = columnNumber(text.mid(lettersStart, i - lettersStart));
        if (corner.column == 0 || corner.column > limits.columns)
            return std::nullopt;
        if (i < text.size() && text[i] == u'$')
            ++i;
    } else if (i > 0 && i < text.size() && !text[i].isDigit()) {
        return std::nullopt;
    }
    const qsizetype digitsStart = i;
    std::uint64_t row = 0;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        row = row * 10 + std::uint64_t(text[i].unicode() - u'0');
        if (row > limits.rows)
            return std::nullopt;
        ++i;
    }
    if (i != text.size() || (i == digitsStart && corner.column == 0))
        return std::nullopt;
    if (i > digitsStart) {
        if (row == 0)
            return std::nullopt;
        corner.row = std::uint32_t(row);
    }
    return corner;
}

std::optional<RangeArea> parseArea(QStringView text, SheetLimits limits)
{
    const qsizetype colon = text.indexOf(u':');
    const auto first = parseCorner(colon < 0 ? text : text.left(colon), limits);
    if (!first)
        return std::nullopt;
    Corner second = *first;
    if (colon >= 0) {
        const auto parsed = parseCorner(text.mid(colon + 1), limits);
        if (!parsed)
            return std::nullopt;
        second = *parsed;
    }
    const bool firstIsCell = first->column && first->row;
    const bool secondIsCell = second.column && second.row;
    RangeArea area;
    if (firstIsCell && secondIsCell) {
        area = {std::min(first->row, second.row), std::min(first->column, second.column),
                std::max(first->row, second.row), std::max(first->column, second.column)};
    } else if (colon >= 0 && !first->row && !second.row) { // whole columns
        area = {1, std::min(first->column, second.column), limits.rows, std::max(first->column, second.column)};
    } else if (colon >= 0 && !first->column && !second.column) { // whole rows
        area = {std::min(first->row, second.row), 1, std::max(first->row, second.row), limits.columns};
    } else {
        return std::nullopt; // a lone column or row, or a mix of kinds
    }
    return area;
}

} // namespace

std::optional<std::vector<RangeArea>> parseRangeAddress(QStringView text, SheetLimits limits)
{
    std::vector<RangeArea> areas;
    for (QStringView part : text.trimmed().split(u',')) {
        const auto area = parseArea(part.trimmed(), limits);
        if (!area)
            return std::nullopt;
        areas.push_back(*area);
    }
    return areas;
}

QString areaAddress(const RangeArea& area, SheetLimits limits)
{
    const QString dollar = QStringLiteral("$");
    if (area.firstRow == 1 && area.lastRow == limits.rows)
        return dollar + columnLetters(area.firstColumn) + QStringLiteral(":$") + columnLetters(area.lastColumn);
    if (area.firstColumn == 1 && area.lastColumn == limits.columns)
        return dollar + QString::number(area.firstRow) + QStringLiteral(":$") + QString::number(area.lastRow);
    QString first = dollar + columnLetters(area.firstColumn) + dollar + QString::number(area.firstRow);
    if (area.firstRow == area.lastRow && area.firstColumn == area.lastColumn)
        return first;
    return first + QStringLiteral(":$") + columnLetters(area.lastColumn) + dollar + QString::number(area.lastRow);
}

} // namespace duolex
