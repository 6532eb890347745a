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


double leadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool digits = false;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        ++i;
        digits = true;
    }
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
            ++i;
            digits = true;
        }
    }
    return digits ? text.mid(start, i - start).toDouble() : 0.0;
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
