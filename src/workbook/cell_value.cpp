/*
 * Maps error values to their texts and back through one table indexed by the enum's value, so the
 * table's order must follow ErrorValue's enumerators.
 */
#include "workbook/cell_value.h"

#include <array>

namespace duolex {
namespace {

constexpr std::array<std::string_view, 8> kErrorTexts = {
    "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A", "#GETTING_DATA",
};

} // namespace

QString errorText(ErrorValue error)
{
    const auto text = kErrorTexts[static_cast<std::size_t>(error)];
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<ErrorValue> errorFromText(std::string_view text)
{
    // An exact, case-sensitive match, so "#n/a" finds nothing.
    for (std::size_t i = 0; i < kErrorTexts.size(); ++i)
        if (kErrorTexts[i] == text)
            return static_cast<ErrorValue>(i);
    return std::nullopt;
}

} // namespace duolex
