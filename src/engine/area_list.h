#pragma once

#include "workbook/cell_reference.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace duolex {

// A list of columns or rows as the user types it ("A, C", "b;D", "1 3 5-7";
// read by parseLineList). Membership is exact: the list "1" holds row 1
// only, "AB" column AB only.
class AreaList {
public:
    using Kind = LineKind;

    // Throws UserMistake naming the list (`caption`, such as "Identifying columns")
    // and the item when an item is neither.
    static AreaList parse(const QString& text, Kind kind, const QString& caption);

    bool isEmpty() const { return runs_.empty(); }
    bool contains(std::uint32_t number) const;
    // The smallest member from..to that `except` does not hold, found run by
    // run rather than number by number.
    std::optional<std::uint32_t> firstFrom(std::uint32_t from, std::uint32_t to, const AreaList& except) const;

private:
    using Run = LineSpan;
    std::vector<Run>::const_iterator runFrom(std::uint32_t number) const;
    std::vector<Run> runs_;
};

// A list as the user typed it, written plainly for the summaries: its items
// in the order typed, each once, column letters in capitals, a run as B-D or
// 3-7, separated by ", " (" a;c  d-b" gives "A, C, B-D"). Empty when the text
// names nothing or does not read as a list.
QString plainListText(const QString& text, LineKind kind);

} // namespace duolex
