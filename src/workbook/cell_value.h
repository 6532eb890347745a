#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

namespace duolex {

enum class CellType : std::uint8_t { Empty, Number, Text, Boolean, Error, Date };

// The error values a cell can hold, with the texts spreadsheets show for them.
enum class ErrorValue : std::uint8_t { Null, Div0, Value, Ref, Name, Num, NA, GettingData };

QString errorText(ErrorValue error);
// "#DIV/0!" and the like; nothing for a text that names no error.
std::optional<ErrorValue> errorFromText(std::string_view text);

// The value of one cell as a caller sees it: a number (dates are numbers with a
// date or time format, held as 1900-system serials), a text, a boolean or an
// error. Texts point into the workbook's string pool and live as long as it.
struct CellValue {
    CellType type = CellType::Empty;
    ErrorValue error = ErrorValue::NA;
    bool boolean = false;
    double number = 0.0;
    const QString* text = nullptr;

    bool isEmpty() const { return type == CellType::Empty; }
};

} // namespace duolex
