/*
 * Reads a comparison request's texts into a ComparisonPlan against the opened workbooks, and
 * checks the start and end fields before anything is read. readPlan copies the flags and stops
 * there for whole-workbook runs. Otherwise it resolves both sheets and passes them to readRange
 * (Range mode) or readKeyed (row- and column-keyed modes), which measure used cells and sheet
 * limits on them.
 */
#include "engine/comparison_plan.h"

#include "common/failure.h"
#include "engine/area_bounds.h"
#include "engine/sheet_pair.h"
#include "spreadsheet/cell_range.h"
#include "spreadsheet/sheet.h"
#include "spreadsheet/workbook.h"

#include <algorithm>

namespace duolex {
namespace {

// The area a range text names on its sheet; its first area when it has several.
// An area of whole rows or columns ends where the used cells of both sheets do,
// since every cell beyond is empty on both sides.
RangeArea namedArea(const Sheet& sheet, const QString& text, const Sheet& other)
{
    RangeArea area = sheet.Range(text).areas().front();
    const SheetLimits limits = sheet.workbook().limits();
    // A last row at the sheet's row limit marks a whole-column reference; for example, A:C on
    // sheets used to row 40 ends at row 40, and max keeps an area that starts beyond the used
    // cells at least one row long.
    if (area.lastRow == limits.rows)
        area.lastRow = std::max(area.firstRow, lastUsedRowOf(sheet, other));
    if (area.lastColumn == limits.columns)
        area.lastColumn = std::max(area.firstColumn, lastUsedColumnOf(sheet, other));
    return area;
}

// Both sheets' used ranges together, the same area on both sides.
RangeArea usedArea(const Sheet& sheet1, const Sheet& sheet2)
{
    // This is the box around both used ranges; for example, A1:C10 and B2:E5 give A1:E10.
    const RangeArea a = sheet1.UsedRange().areas().front();
    const RangeArea b = sheet2.UsedRange().areas().front();
    return {std::min(a.firstRow, b.firstRow), std::min(a.firstColumn, b.firstColumn), std::max(a.lastRow, b.lastRow),
            std::max(a.lastColumn, b.lastColumn)};
}

void readRange(ComparisonPlan& plan, const ComparisonRequest& request, const Sheet& sheet1, const Sheet& sheet2)
{
    // When both texts are blank, no range was asked for, so both sheets' used cells are compared
    // in place.
    if (request.Range1.trimmed().isEmpty() && request.Range2.trimmed().isEmpty()) {
        plan.area1 = plan.area2 = usedArea(sheet1, sheet2);
    } else {
        plan.area1 = namedArea(sheet1, request.effectiveRange1(), sheet2);
        plan.area2 = namedArea(sheet2, request.effectiveRange2(), sheet1);
    }
    // Both sides compare the larger block; each reads its own, which must
    // lie within its sheet.
    const std::uint32_t rows = std::max(plan.area1.rowCount(), plan.area2.rowCount());
    const std::uint32_t columns = std::max(plan.area1.columnCount(), plan.area2.columnCount());
    for (auto [area, sheet] : {std::pair{&plan.area1, &sheet1}, std::pair{&plan.area2, &sheet2}}) {
        // Reading the far corner checks that the widened block lies within the sheet, and the
        // 64-bit sum cannot wrap for an area near the limits.
        sheet->Cells(std::int64_t(area->firstRow) + rows - 1, std::int64_t(area->firstColumn) + columns - 1);
        area->lastRow = area->firstRow + rows - 1;
        area->lastColumn = area->firstColumn + columns - 1;
    }
}

void readKeyed(ComparisonPlan& plan, const ComparisonRequest& request, const Sheet& sheet1, const Sheet& sheet2)
{
    // In Rows mode the lists and span are columns and the bounds are rows; Columns mode swaps
    // them.
    const bool rows = plan.mode == CompareMode::Rows;
    const LineKind lines = rows ? LineKind::Columns : LineKind::Rows;
    // The label names the field in the mistake reported for an unreadable list.
    plan.ignored = AreaList::parse(request.IgnoreColumns, lines,
                                   rows ? QStringLiteral("Ignore columns") : QStringLiteral("Ignore rows"));
    plan.identifying = AreaList::parse(request.IdentifyingColumns, lines,
                                       rows ? QStringLiteral("Identifying columns") : QStringLiteral("Identifying rows"));
    // SpanDefaultsToUsed lets an empty Range1 mean the used span of both sheets rather than being
    // read as a range.
    if (request.SpanDefaultsToUsed && request.Range1.trimmed().isEmpty())
        plan.span = rows ? usedColumnSpan(sheet1, sheet2) : usedRowSpan(sheet1, sheet2);
    else
        plan.span = rows ? columnSpanOf(request.Range1) : rowSpanOf(request.Range1);
    plan.bounds = typedBounds(request.StartColumn, request.EndColumn, rows,
                              rows ? lastUsedRowOf(sheet1, sheet2) : lastUsedColumnOf(sheet1, sheet2));
    // requireArea takes rows then columns, so the arguments swap by mode: in Rows mode the bounds
    // are rows and the span is columns.
    if (rows)
        requireArea(sheet1, sheet2, plan.bounds, plan.span);
    else
        requireArea(sheet1, sheet2, plan.span, plan.bounds);
    // The lists say what was used: one of blanks and separators names nothing.
    plan.identifyingText = plan.identifying.isEmpty() ? QString() : request.IdentifyingColumns;
    plan.ignoredText = plan.ignored.isEmpty() ? QString() : request.IgnoreColumns;
}

} // namespace

std::optional<RequestProblem> startFieldProblem(CompareMode mode, const QString& start)
{
    if (mode != CompareMode::Rows || parseLine(start, LineKind::Rows) != 0)
        return std::nullopt;
    return RequestProblem{QStringLiteral("Please input numeric value"), QStringLiteral("Non Numeric Value")};
}

std::optional<RequestProblem> boundsProblem(const ComparisonRequest& request)
{
    // Without an end there is no order to check.
    if (request.EndColumn.trimmed().isEmpty())
        return std::nullopt;
    const bool rows = request.Mode == CompareMode::Rows;
    if (!rows && request.Mode != CompareMode::Columns)
        return std::nullopt;
    const LineKind kind = rows ? LineKind::Rows : LineKind::Columns;
    const std::uint32_t start = parseLine(request.StartColumn, kind);
    const std::uint32_t end = parseLine(request.EndColumn, kind);
    // Unreadable bounds pass here and are left to readPlan; for example, start 10 with end 5 is
    // refused, while start 10 with end 10 passes.
    if (start == 0 || end == 0 || end >= start)
        return std::nullopt;
    return RequestProblem{rows ? QStringLiteral("Start row must not be greater than end row.")
                               : QStringLiteral("Start column must not be greater than end column."),
                          QStringLiteral("Invalid Range")};
}

ComparisonPlan readPlan(const ComparisonRequest& request, const ComparedWorkbooks& books)
{
    ComparisonPlan plan;
    plan.mode = request.Mode;
    plan.path1 = request.FilePath1;
    plan.path2 = request.FilePath2;
    plan.alignRows = request.AlignRows;
    plan.alignColumns = request.AlignColumns;
    plan.formulas = request.Formulas;
    // Whole-workbook runs need no sheet, range or list, so nothing of the workbooks is read for
    // them here.
    if (plan.mode == CompareMode::WholeWorkbook)
        return plan;
    plan.sheet1 = request.effectiveSheet1();
    plan.sheet2 = request.effectiveSheet2();
    const Sheet sheet1 = chosenSheet(books.book1, plan.sheet1, 1);
    const Sheet sheet2 = chosenSheet(books.book2, plan.sheet2, 2);
    if (plan.mode == CompareMode::Range)
        readRange(plan, request, sheet1, sheet2);
    else
        readKeyed(plan, request, sheet1, sheet2);
    return plan;
}

} // namespace duolex
