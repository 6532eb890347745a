#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace duolex {

// The largest grid any format we read can hold (xlsx and ods).
inline constexpr std::uint32_t kMaxRows = 1048576;
inline constexpr std::uint32_t kMaxColumns = 16384;

// Column number (1-based) to letters, as spreadsheets name columns: 1 is A,
// 26 Z, 27 AA, 702 ZZ, 703 AAA, 16384 XFD. Numbers below 1 give empty text.
QString columnLetters(std::int64_t column);

// Letters to column number, without regard to case ("ab" and "AB" give 28).
// Returns 0 for empty text, anything but letters, or a number beyond kMaxColumns.
std::uint32_t columnNumber(QStringView letters);
std::uint32_t columnNumber(std::string_view letters);

// A cell reference such as "B3" in the readers' files (no "$", no sheet).
struct CellPosition {
    std::uint32_t row = 0;    // 1-based; 0 when absent
    std::uint32_t column = 0; // 1-based; 0 when absent
};

// Parses "B3" into row 3, column 2. Either part may be missing ("B", "3");
// anything that is not letters followed by digits gives false.
bool parseCellPosition(std::string_view text, CellPosition& position);

} // namespace duolex

namespace duolex {

// Every text that names cells, rows or columns is read here: the readers'
// cell references above, and what users type or pick: addresses in A1
// notation, the spans, bounds and lists of the keyed comparisons.

// One rectangular area of a sheet, 1-based and inclusive.
struct RangeArea {
    std::uint32_t firstRow = 1;
    std::uint32_t firstColumn = 1;
    std::uint32_t lastRow = 1;
    std::uint32_t lastColumn = 1;

    std::uint32_t rowCount() const { return lastRow - firstRow + 1; }
    std::uint32_t columnCount() const { return lastColumn - firstColumn + 1; }
    bool operator==(const RangeArea&) const = default;
};

// The grid size that whole-row and whole-column addresses reach to.
struct SheetLimits {
    std::uint32_t rows;
    std::uint32_t columns;
};
inline constexpr SheetLimits kLargestGrid{kMaxRows, kMaxColumns};

// One corner of an address as written: column letters, a row number or
// both, each of them absolute when a "$" comes before it ("$B$3", "B$3",
// "$B", "$3"). A part that is absent is 0.
struct AddressCorner {
    std::uint32_t column = 0;
    std::uint32_t row = 0;
    bool absoluteColumn = false;
    bool absoluteRow = false;
};

// The corners of every area of an address: areas joined by ",", each one
// corner or two joined by ":", blanks around each allowed. Nothing when a
// corner is not one or lies beyond `limits`.
std::optional<std::vector<std::vector<AddressCorner>>> parseAddressCorners(QStringView text,
                                                                            SheetLimits limits = kLargestGrid);

// An address in A1 notation, absolute or not, in any letter case: a cell
// ("B3", "$B$3"), an area ("$A$1:$F$20"), whole columns ("$A:$F"), whole
// rows ("$1:$20"), or several of these joined by ",". Nothing when the text
// is not such an address or reaches beyond `limits`.
std::optional<std::vector<RangeArea>> parseRangeAddress(QStringView text, SheetLimits limits);

// Rows or columns, as the keyed comparisons name them.
enum class LineKind { Columns, Rows };

// First and last row or column, 1-based, first <= last.
struct LineSpan {
    std::uint32_t first = 1;
    std::uint32_t last = 1;

    std::uint32_t count() const { return last - first + 1; }
    bool operator==(const LineSpan&) const = default;
};

// One row (a whole number from 1 to kMaxRows, read by parseWholeNumber) or
// column (letters, any case), blanks around it allowed; 0 when the text is
// not one.
std::uint32_t parseLine(QStringView text, LineKind kind);

// A span of whole columns ("$A:$F"; a full address such as "$B$2:$D$9"
// serves as well, giving B to D) or whole rows ("$1:$20"): one or two
// corners whose column, or row, is absolute. Read either way round.
std::optional<LineSpan> parseLineSpan(QStringView text, LineKind kind);

// A list of columns or rows as typed ("A, C", "b;D", "1 3 5-7"): items
// separated by commas, semicolons or blanks, each one column or row or a run
// of them joined by "-" (B-D, 3-7), in any order. `runs` holds them as given;
// `badItem` the first item that is neither (empty when all are).
struct LineList {
    std::vector<LineSpan> runs;
    QString badItem;
};
LineList parseLineList(QStringView text, LineKind kind);

// A whole number from 1 to `largest`, blanks around it allowed ("7", " 7 ",
// "007"; not "1.5", "1e3" or "+7"): how every number a user types or a
// setting holds is read, row numbers and sheet positions alike. 0 when the
// text is no such number.
std::uint32_t parseWholeNumber(QStringView text, std::uint32_t largest);

// A number of 0 or more as a user types an amount: digits with a decimal
// point and an exponent ("0.001", "5", ".5", "1e-9", "2.5E+3"), blanks
// around it allowed; no sign, no digit grouping, the point whatever the
// locale. Nothing when the text is no such number, or one too large or too
// small for a double to hold.
std::optional<double> parseDecimal(QStringView text);

} // namespace duolex
