/*
 * Reads a typed list of rows or columns into runs that are sorted and merged, then answers
 * membership and first-free-member questions by binary search over them. contains and firstFrom
 * both rely on parse having left runs_ ascending and disjoint. plainListText reads the same text
 * again for display and does not merge the runs.
 */
#include "engine/area_list.h"

#include "common/failure.h"
#include "workbook/cell_reference.h"

#include <QStringList>
#include <algorithm>

namespace duolex {

AreaList AreaList::parse(const QString& text, Kind kind, const QString& caption)
{
    LineList read = parseLineList(text, kind);
    // A nonempty badItem names an item that did not read, and it fails the whole list.
    if (!read.badItem.isEmpty()) {
        throw UserMistake(kind == Kind::Columns
                              ? QStringLiteral("%1 \"%2\": \"%3\" is not a column (column letters such as A or "
                                               "AB, or a run such as B-D)")
                                    .arg(caption, quotedText(text), quotedText(read.badItem))
                              : QStringLiteral("%1 \"%2\": \"%3\" is not a row (row numbers such as 1 or 12, or "
                                               "a run such as 3-7)")
                                    .arg(caption, quotedText(text), quotedText(read.badItem)));
    }
    AreaList list;
    list.runs_ = std::move(read.runs);
    // In order and without overlaps, so that a member is found by halving.
    std::sort(list.runs_.begin(), list.runs_.end(), [](const Run& a, const Run& b) { return a.first < b.first; });
    // Runs that overlap or touch are joined: 1-3, 4, 7-9, 8-12 become 1-4 and 7-12.
    std::vector<Run> merged;
    for (const Run& run : list.runs_) {
        if (!merged.empty() && run.first <= merged.back().last + 1)
            merged.back().last = std::max(merged.back().last, run.last);
        else
            merged.push_back(run);
    }
    list.runs_.swap(merged);
    return list;
}

// The first run that ends at `number` or after it.
std::vector<AreaList::Run>::const_iterator AreaList::runFrom(std::uint32_t number) const
{
    // Because the runs are disjoint and ascending, their ends ascend too, which lower_bound needs.
    return std::lower_bound(runs_.begin(), runs_.end(), number,
                            [](const Run& run, std::uint32_t value) { return run.last < value; });
}

bool AreaList::contains(std::uint32_t number) const
{
    const auto run = runFrom(number);
    // The run found ends at or after `number`; the number lies inside it only if the run also
    // starts at or before it.
    return run != runs_.end() && run->first <= number;
}

std::optional<std::uint32_t> AreaList::firstFrom(std::uint32_t from, std::uint32_t to, const AreaList& except) const
{
    // Each step jumps a whole run: with runs 1-10, except 1-4, from 2 to 8, the search moves from
    // 2 past the left-out run to 5 and returns 5.
    std::uint32_t next = from;
    while (next <= to) {
        const auto run = runFrom(next);
        if (run == runs_.end())
            return std::nullopt;
        next = std::max(next, run->first);
        if (next > to)
            return std::nullopt;
        const auto left = except.runFrom(next);
        if (left == except.runs_.end() || left->first > next)
            return next;
        // A left-out run that reaches `to` covers every remaining candidate.
        if (left->last >= to)
            return std::nullopt;
        next = left->last + 1; // past the run left out
    }
    return std::nullopt;
}

QString plainListText(const QString& text, LineKind kind)
{
    const LineList read = parseLineList(text, kind);
    if (!read.badItem.isEmpty())
        return {};
    const auto name = [kind](std::uint32_t line) {
        return kind == LineKind::Columns ? columnLetters(line) : QString::number(line);
    };
    QStringList items;
    for (const LineSpan& run : read.runs) {
        // A run of one line is written as a single name.
        const QString item = run.first == run.last ? name(run.first) : name(run.first) + u'-' + name(run.last);
        // Repeats are dropped by their written form, and each item keeps the place where it first
        // appeared.
        if (!items.contains(item))
            items << item;
    }
    return items.join(QStringLiteral(", "));
}

} // namespace duolex
