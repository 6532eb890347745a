#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <string_view>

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
