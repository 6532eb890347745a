#include "engine/comparison_request.h"

#include "engine/cell_address.h"

namespace duolex {

CompareMode resolveCompareMode(AreaOption option, int sheet1, int sheet2)
{
    switch (option) {
    case AreaOption::Range:
        return sheet1 < 1 && sheet2 < 1 ? CompareMode::WholeWorkbook : CompareMode::Range;
    case AreaOption::Rows:
        return CompareMode::Rows;
    case AreaOption::Columns:
        return CompareMode::Columns;
    }
    return CompareMode::WholeWorkbook;
}

std::optional<RequestProblem> startFieldProblem(CompareMode mode, const QString& start)
{
    if (mode != CompareMode::Rows)
        return std::nullopt;
    bool numeric = false; // empty text is not a number either
    start.trimmed().toDouble(&numeric);
    if (numeric)
        return std::nullopt;
    return RequestProblem{QStringLiteral("Please input numeric value"), QStringLiteral("Non Numeric Value")};
}

std::optional<RequestProblem> boundsProblem(const ComparisonRequest& request)
{
    if (request.EndColumn.isEmpty())
        return std::nullopt;
    if (request.Mode == CompareMode::Rows && leadingNumber(request.EndColumn) < leadingNumber(request.StartColumn))
        return RequestProblem{QStringLiteral("Start row must not be greater than end row."),
                              QStringLiteral("Invalid Range")};
    // Letters that name no column are left to the engine, which says so.
    const auto end = GetExcelColumnNumber(request.EndColumn.trimmed());
    if (request.Mode == CompareMode::Columns && end != 0 && end < GetExcelColumnNumber(request.StartColumn.trimmed()))
        return RequestProblem{QStringLiteral("Start column must not be greater than end column."),
                              QStringLiteral("Invalid Range")};
    return std::nullopt;
}

} // namespace duolex
