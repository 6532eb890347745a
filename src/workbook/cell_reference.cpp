/*
 * Reads and writes the spreadsheet's names for cells, rows and columns. One scanner, scanCorner,
 * reads a corner as "$", letters, "$", digits, and stops as soon as a part outgrows the largest
 * grid. parseCellPosition, parseLine and parseAddressCorners build on it. parseRangeAddress and
 * parseLineSpan then turn the corners into areas or spans, while parseLineList, parseWholeNumber
 * and parseDecimal read typed lists and numbers character by character. Bad input comes back as 0,
 * an empty optional or a bad item.
 */
#include "workbook/cell_reference.h"

#include <QList>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace duolex {
namespace {

// Reads the letters as bijective base 26 in either case, so "AB" is 1*26+2 = 28. The total is
// checked after each letter, so long input stops at the first step past kMaxColumns and gives 0,
// as does empty text or any other character.
template <typename Char>
std::uint32_t lettersToNumber(const Char* begin, const Char* end)
{
    if (begin == end)
        return 0;
    std::uint64_t number = 0;
    for (const Char* p = begin; p != end; ++p) {
        const auto ch = static_cast<char32_t>(*p);
        int digit;
        if (ch >= 'A' && ch <= 'Z')
            digit = int(ch - 'A') + 1;
        else if (ch >= 'a' && ch <= 'z')
            digit = int(ch - 'a') + 1;
        else
            return 0;
        number = number * 26 + std::uint64_t(digit);
        if (number > kMaxColumns)
            return 0;
    }
    return static_cast<std::uint32_t>(number);
}

// A corner as written: "$" (when allowed), letters, "$", digits. Letters
// stop at kMaxColumns and digits at kMaxRows; either part may be absent, not
// both. A row of 0 is left for the caller to refuse.
struct ScannedCorner {
    std::uint32_t column = 0;
    std::uint32_t row = 0;
    bool letters = false;
    bool digits = false;
    bool absoluteColumn = false;
    bool absoluteRow = false;
};

// Must consume the whole of [p, end); anything left over fails. With `dollars` false a "$" is
// never consumed, so "$B3" fails. For "B$3" the letters give column 2, the "$" after them sets
// absoluteRow, and the digits give row 3. In "$3" there are no letters, so the leading "$" marks
// the row; "B$" fails because an absolute row needs digits.
template <typename Char>
bool scanCorner(const Char* p, const Char* end, bool dollars, ScannedCorner& corner)
{
    corner = {};
    const auto dollar = [&] {
        if (!dollars || p == end || *p != Char('$'))
            return false;
        ++p;
        return true;
    };
    const bool first = dollar();
    std::uint32_t column = 0;
    while (p != end && ((*p >= Char('A') && *p <= Char('Z')) || (*p >= Char('a') && *p <= Char('z')))) {
        // Lower case is folded onto upper before counting, so "ab" and "AB" give the same column.
        const auto upper = *p >= Char('a') ? *p - Char('a') + Char('A') : *p;
        column = column * 26 + std::uint32_t(upper - Char('A') + 1);
        // Checked inside the loop so that long runs cannot wrap: "XFD" is 16384 and passes, "XFE"
        // is 16385 and fails.
        if (column > kMaxColumns)
            return false;
        corner.letters = true;
        ++p;
    }
    if (corner.letters) {
        corner.absoluteColumn = first;
        corner.absoluteRow = dollar();
    } else {
        corner.absoluteRow = first;
    }
    std::uint32_t row = 0;
    while (p != end && *p >= Char('0') && *p <= Char('9')) {
        row = row * 10 + std::uint32_t(*p - Char('0'));
        // "A0" still scans, with row 0 and digits set.
        if (row > kMaxRows)
            return false;
        corner.digits = true;
        ++p;
    }
    // Fails on leftover characters, on a corner with neither part, or on a "$" row marker with no
    // digits after it.
    if (p != end || (!corner.letters && !corner.digits) || (corner.absoluteRow && !corner.digits))
        return false;
    corner.column = column;
    corner.row = row;
    return true;
}

} // namespace

// Builds the letters least significant first, as (column-1)%26 and (column-1)/26: 28 gives "B",
// then 1 gives "A", then the loop stops at 0.
QString columnLetters(std::int64_t column)
{
    if (column < 1)
        return {};
    char buffer[16];
    int length = 0;
    // Bijective base 26: there is no zero digit, so Z is 26 and AA follows it.
    while (column > 0 && length < int(sizeof buffer)) {
        const auto remainder = (column - 1) % 26;
        buffer[length++] = char('A' + remainder);
        column = (column - 1) / 26;
    }
    // The buffer holds the letters in reverse, so they are copied back to front: "BA" becomes
    // "AB".
    QString letters(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        letters[i] = QLatin1Char(buffer[length - 1 - i]);
    return letters;
}

std::uint32_t columnNumber(QStringView letters)
{
    return lettersToNumber(letters.utf16(), letters.utf16() + letters.size());
}

std::uint32_t columnNumber(std::string_view letters)
{
    return lettersToNumber(letters.data(), letters.data() + letters.size());
}

// Scans without "$", so "B0" and "B" both leave row 0.
bool parseCellPosition(std::string_view text, CellPosition& position)
{
    ScannedCorner corner;
    if (!scanCorner(text.data(), text.data() + text.size(), false, corner))
        return false;
    position.row = corner.row;
    position.column = corner.column;
    return true;
}

// Each ","-piece is one area and each ":"-piece one corner. An empty piece, as in "" or "A1,,B2",
// fails the scan. Columns are checked against `limits` here, beyond scanCorner's kMaxColumns
// bound.
std::optional<std::vector<std::vector<AddressCorner>>> parseAddressCorners(QStringView text, SheetLimits limits)
{
    std::vector<std::vector<AddressCorner>> areas;
    for (QStringView area : text.split(u',')) {
        std::vector<AddressCorner>& corners = areas.emplace_back();
        for (QStringView part : area.split(u':')) {
            part = part.trimmed();
            ScannedCorner scanned;
            // A third corner, as in "A1:B2:C3", is refused.
            if (corners.size() == 2 || !scanCorner(part.utf16(), part.utf16() + part.size(), true, scanned))
                return std::nullopt;
            // A written row must lie between 1 and limits.rows. An absent column (0) always
            // passes.
            if ((scanned.digits && (scanned.row == 0 || scanned.row > limits.rows)) || scanned.column > limits.columns)
                return std::nullopt;
            corners.push_back({scanned.column, scanned.row, scanned.absoluteColumn, scanned.absoluteRow});
        }
    }
    return areas;
}

std::optional<std::vector<RangeArea>> parseRangeAddress(QStringView text, SheetLimits limits)
{
    const auto corners = parseAddressCorners(text, limits);
    if (!corners)
        return std::nullopt;
    std::vector<RangeArea> areas;
    for (const std::vector<AddressCorner>& area : *corners) {
        const AddressCorner& a = area.front();
        const AddressCorner& b = area.back();
        const bool pair = area.size() == 2;
        // For a single corner, front and back are the same corner, so "B3" becomes B3:B3. Corners
        // are ordered, so "D9:B2" gives rows 2 to 9 and columns 2 to 4.
        if (a.column && a.row && b.column && b.row)
            areas.push_back({std::min(a.row, b.row), std::min(a.column, b.column), std::max(a.row, b.row),
                             std::max(a.column, b.column)});
        else if (pair && !a.row && !b.row) // whole columns
            areas.push_back({1, std::min(a.column, b.column), limits.rows, std::max(a.column, b.column)});
        else if (pair && !a.column && !b.column) // whole rows
            areas.push_back({std::min(a.row, b.row), 1, std::max(a.row, b.row), limits.columns});
        else
            return std::nullopt; // a lone column or row, or a mix of kinds
    }
    return areas;
}

// Rows go to parseWholeNumber. Columns are scanned without "$", and any digits give 0, so "B3" and
// "3" are refused.
std::uint32_t parseLine(QStringView text, LineKind kind)
{
    if (kind == LineKind::Rows)
        return parseWholeNumber(text, kMaxRows);
    text = text.trimmed();
    ScannedCorner scanned;
    if (!scanCorner(text.utf16(), text.utf16() + text.size(), false, scanned))
        return 0;
    return scanned.digits ? 0 : scanned.column;
}

std::optional<LineSpan> parseLineSpan(QStringView text, LineKind kind)
{
    // Uses the default limits, kLargestGrid, and allows no "," list.
    const auto corners = parseAddressCorners(text);
    if (!corners || corners->size() != 1)
        return std::nullopt;
    std::uint32_t bounds[2] = {0, 0};
    std::size_t i = 0;
    for (const AddressCorner& corner : corners->front()) {
        const bool columns = kind == LineKind::Columns;
        // Columns: an absolute column (the row, if any, is passed over);
        // rows: an absolute row alone.
        const bool read = columns ? corner.column && corner.absoluteColumn
                                  : corner.row && corner.absoluteRow && !corner.column;
        if (!read)
            return std::nullopt;
        bounds[i++] = columns ? corner.column : corner.row;
    }
    // A single corner spans one line: "$C" gives C to C.
    if (i == 1)
        bounds[1] = bounds[0];
    return LineSpan{std::min(bounds[0], bounds[1]), std::max(bounds[0], bounds[1])};
}

// "1 3 5-7" gives 1-1, 3-3 and 5-7. "7-5" is stored as 5-7. Only the first "-" splits an item, so
// "1-2-3" leaves "2-3" to parseLine, which refuses it.
LineList parseLineList(QStringView text, LineKind kind)
{
    LineList list;
    qsizetype at = 0;
    const auto separator = [](QChar ch) { return ch == u',' || ch == u';' || ch.isSpace(); };
    while (at < text.size()) {
        while (at < text.size() && separator(text[at]))
            ++at;
        const qsizetype start = at;
        while (at < text.size() && !separator(text[at]))
            ++at;
        // Reached only when the rest of the text is separators.
        if (at == start)
            break;
        const QStringView item = text.mid(start, at - start);
        const qsizetype dash = item.indexOf(u'-');
        const std::uint32_t first = parseLine(dash < 0 ? item : item.left(dash), kind);
        const std::uint32_t last = dash < 0 ? first : parseLine(item.mid(dash + 1), kind);
        // "-3" and "3-" fail here, because one side is empty.
        if (first == 0 || last == 0) {
            list.badItem = item.toString();
            list.runs.clear();
            return list;
        }
        list.runs.push_back({std::min(first, last), std::max(first, last)});
    }
    return list;
}

std::uint32_t parseWholeNumber(QStringView text, std::uint32_t largest)
{
    text = text.trimmed();
    // With at most 10 digits the total fits in 64 bits. "0" gives 0, the same as a failure.
    if (text.isEmpty() || text.size() > 10)
        return 0;
    std::uint64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value >= 1 && value <= largest ? std::uint32_t(value) : 0;
}

// The text is checked by hand first, because from_chars would also take a sign, "inf" or "nan". A
// lone "." has no mantissa digits and is refused.
std::optional<double> parseDecimal(QStringView text)
{
    text = text.trimmed();
    // digits [. digits] [e [sign] digits], with a digit before or after the point
    char ascii[64];
    // The length check keeps the text within the 64-byte copy.
    if (text.isEmpty() || text.size() >= qsizetype(sizeof ascii))
        return std::nullopt;
    qsizetype at = 0;
    const auto digits = [&] {
        const qsizetype start = at;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9')
            ++at;
        return at - start;
    };
    qsizetype mantissa = digits();
    if (at < text.size() && text[at] == u'.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0)
        return std::nullopt;
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        ++at;
        if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
            ++at;
        if (digits() == 0)
            return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    // Every character is now an ASCII digit, point, letter e or sign, so its low byte is enough.
    for (qsizetype i = 0; i < text.size(); ++i)
        ascii[i] = char(text[i].unicode());
    double value = 0;
    // A value too large for a double comes back from from_chars as an error.
    const auto [end, error] = std::from_chars(ascii, ascii + text.size(), value);
    if (error != std::errc() || end != ascii + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace duolex
