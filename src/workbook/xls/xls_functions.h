#pragma once

#include <cstdint>

namespace duolex {

// One of Excel's built-in functions as formulas of Excel 2.x to 2003 call it
// by number: its English name and how many arguments it takes. A call with a
// fixed number of arguments stores no count, so the table gives it.
struct XlsFunction {
    std::uint16_t index;
    const char* name;
    std::uint8_t minArguments;
    std::uint8_t maxArguments;
};

// The function of that number, or nullptr for a number Excel gives none
// (255 is no function: it calls the add-in or macro its first argument names).
const XlsFunction* xlsFunction(std::uint16_t index);

} // namespace duolex
