#pragma once

#include <optional>
#include <string_view>

namespace duolex {

// A number as a cell's <v> holds it: "1.5", "-2E-3", "+7" and surrounding
// blanks. NaN and infinities come back as they are (a sink makes #NUM! of
// them), and a number too large to hold as infinity. Nothing for other text.
std::optional<double> readXlsxNumber(std::string_view text);

// The value of a t="d" cell as a serial of the 1900 date system, as Excel
// reads it: an ISO 8601 date and time ("2013-11-07T12:30:00.5"), a time of
// day alone ("10:59:59.999") or a duration ("PT24H0M0.000S"). Excel counts
// the 29 February 1900 that never was and writes serial 0 as 1899-12-31, so
// both are read back as such. Nothing for other text and earlier dates.
std::optional<double> xlsxDateSerial(std::string_view text);

} // namespace duolex
