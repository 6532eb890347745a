#include "engine/area_list.h"

#include "common/failure.h"
#include "workbook/cell_reference.h"

#include <QRegularExpression>
#include <algorithm>

namespace duolex {
namespace {

// One column or row of an item; 0 when the text is not one.
std::uint32_t itemNumber(QStringView text, AreaList::Kind kind)
{
    if (kind == AreaList::Kind::Columns)
        return columnNumber(text);
    bool ok = false;
    const uint value = text.toUInt(&ok);
    return ok && value >= 1 && value <= kMaxRows ? value : 0;
}

} // namespace

AreaList AreaList::parse(const QString& text, Kind kind, const QString& caption)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    AreaList list;
    for (const QString& item : text.split(separators, Qt::SkipEmptyParts)) {
        const qsizetype dash = item.indexOf(QLatin1Char('-'));
        const QStringView whole(item);
        const std::uint32_t first = itemNumber(dash < 0 ? whole : whole.left(dash), kind);
        const std::uint32_t last = dash < 0 ? first : itemNumber(whole.mid(dash + 1), kind);
        if (first == 0 || last == 0) {
            throw Failure(kind == Kind::Columns
                              ? QStringLiteral("%1 \"%2\": \"%3\" is not a column (column letters such as A or "
                                               "AB, or a run such as B-D)")
                                    .arg(caption, quotedText(text), quotedText(item))
                              : QStringLiteral("%1 \"%2\": \"%3\" is not a row (row numbers such as 1 or 12, or "
                                               "a run such as 3-7)")
                                    .arg(caption, quotedText(text), quotedText(item)));
        }
        list.runs_.push_back({std::min(first, last), std::max(first, last)});
    }
    return list;
}

bool AreaList::contains(std::uint32_t number) const
{
    return std::any_of(runs_.begin(), runs_.end(),
                       [number](const Run& run) { return number >= run.first && number <= run.last; });
}

} // namespace duolex
