#pragma once

#include <string_view>

namespace duolex {

// Whether a number format shows its number as a date or a time of day. Such
// cells hold dates: a spreadsheet hands their value out as a date, not a number.
// Format codes are read without regard to case, as Excel reads them
// ("GENERAL", "[BLUE]General", "DD/MM/YYYY"). No format makes a number
// anything else: under "TRUE";"TRUE";"FALSE", as LibreOffice writes logical
// values it keeps as numbers, the cell still holds the number.
bool isDateTimeFormatCode(std::string_view code);

// The same for the built-in format ids of xlsx and xls, which carry no code:
// 14 to 22 and 45 to 47, and the East Asian date ids 27 to 36 and 50 to 58.
bool isDateTimeFormatId(int id);

} // namespace duolex
