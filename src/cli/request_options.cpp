/*
 * Declares the options that narrow a comparison and turns their parsed values into a
 * ComparisonRequest. The constructor builds every option once; addTo must run before the parser
 * parses, and requestFrom then reads the parsed values together with the two files' paths.
 * requestFrom checks the mode, rejects options the mode does not read, then the sheet positions,
 * the alignment, and last the start field and bounds, stopping at the first problem; its text goes
 * into result.problem, and an empty problem means the request can be used.
 */
#include "cli/request_options.h"

#include "engine/comparison_plan.h"
#include "workbook/cell_reference.h"

#include <limits>

namespace duolex {
namespace {

// An option that takes a value: name and value name as Latin-1 text, description as UTF-8.
QCommandLineOption valueOption(const char* name, const char* description, const char* valueName)
{
    return QCommandLineOption(QLatin1String(name), QString::fromUtf8(description), QLatin1String(valueName));
}

// A sheet position from 1 (0, like absence, names no sheet), read as every
// number a user types is; -1 when absent.
std::optional<int> sheetPosition(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    // Absence gives -1, distinct from 0 and from nullopt, so requestFrom can tell a missing option
    // from a bad one.
    if (!parser.isSet(option))
        return -1;
    const QString text = parser.value(option);
    // A result of 0 from parseWholeNumber is taken below as text that is no position, so a typed 0
    // is recognized first and kept: " 0 " trims to "0" and gives 0.
    if (text.trimmed() == QLatin1String("0"))
        return 0;
    // The limit keeps the value within int, so the cast in the return cannot overflow.
    const std::uint32_t position = parseWholeNumber(text, std::numeric_limits<int>::max());
    if (position == 0)
        return std::nullopt;
    return int(position);
}

} // namespace

RequestOptions::RequestOptions()
    : mode_(valueOption("mode",
                        "What to compare: whole (every sheet, the default), range (one sheet's range; without a "
                        "sheet, the whole workbooks), rows (rows keyed by identifying columns) or columns "
                        "(columns keyed by identifying rows).",
                        "MODE")),
      sheet1_(valueOption("sheet1", "Position (from 1) of file 1's sheet; absent: the position of --sheet2.", "N")),
      sheet2_(valueOption("sheet2", "Position (from 1) of file 2's sheet; absent: the position of --sheet1.", "N")),
      range1_(valueOption("range1",
                          "range: file 1's range, such as $A$1:$F$20 (absent: --range2's; neither: the used "
                          "ranges). rows: the column span, such as $A:$F; columns: the row span, such as $1:$20 "
                          "(absent: the used range's).",
                          "ADDR")),
      range2_(valueOption("range2", "range: file 2's range (absent: --range1's).", "ADDR")),
      start_(valueOption("start", "rows: the first row (default 1); columns: the first column (default A).", "TEXT")),
      end_(valueOption("end", "rows: the last row; columns: the last column (absent: the last used one).", "TEXT")),
      identifying_(valueOption("identifying",
                               "rows: identifying columns, such as \"A, C\" or B-D; columns: identifying rows, "
                               "such as \"1, 2\".",
                               "TEXT")),
      ignore_(valueOption("ignore", "rows: columns left out; columns: rows left out (same form).", "TEXT")),
      align_(valueOption("align",
                         "Find inserted, deleted and moved rows and columns instead of pairing them by position: "
                         "rows, columns or both (whole); rows (rows mode, paired by the identifying columns when "
                         "given, else by content); columns (columns mode, by the identifying rows, else by content).",
                         "WHAT")),
      formulas_(QStringLiteral("formulas"),
                QStringLiteral("Compare the cells' formulas as well as their values: a formula that differs where "
                               "the values agree is a difference of its own. Formulas compare in relative form (a "
                               "formula copied down a column is one formula), and aligned, with their references "
                               "moved along. With --cells: list each cell's formula after its text."))
{
}

void RequestOptions::addTo(QCommandLineParser& parser) const
{
    // QCommandLineParser reports options it was not given as unknown, so this must run before
    // parsing.
    parser.addOptions({mode_, sheet1_, sheet2_, range1_, range2_, start_, end_, identifying_, ignore_, align_, formulas_});
}

RequestOptions::Result RequestOptions::requestFrom(const QCommandLineParser& parser, const QString& filePath1,
                                                   const QString& filePath2) const
{
    Result result;
    ComparisonRequest& request = result.request;
    request.FilePath1 = filePath1;
    request.FilePath2 = filePath2;

    // Case and surrounding spaces are ignored: " Rows " reads as "rows"; an absent --mode is
    // whole.
    const QString mode = parser.isSet(mode_) ? parser.value(mode_).trimmed().toLower() : QStringLiteral("whole");
    // The options the chosen mode uses; whole uses none of them, so any of the checked options
    // given with it is a problem.
    std::vector<const QCommandLineOption*> read;
    if (mode == QLatin1String("whole")) {
        request.Mode = CompareMode::WholeWorkbook;
    } else if (mode == QLatin1String("range")) {
        request.Mode = CompareMode::Range;
        read = {&sheet1_, &sheet2_, &range1_, &range2_};
    } else if (mode == QLatin1String("rows") || mode == QLatin1String("columns")) {
        request.Mode = mode == QLatin1String("rows") ? CompareMode::Rows : CompareMode::Columns;
        read = {&sheet1_, &sheet2_, &range1_, &start_, &end_, &identifying_, &ignore_};
    } else {
        result.problem = QStringLiteral("unknown mode \"%1\": it is whole, range, rows or columns").arg(mode);
        return result;
    }
    // --align and --formulas are not in this check: --align is judged below against the resolved
    // mode. For example, --mode rows --range2 X gives "--range2 is not read in mode rows".
    for (const QCommandLineOption* option : {&sheet1_, &sheet2_, &range1_, &range2_, &start_, &end_, &identifying_,
                                             &ignore_}) {
        if (parser.isSet(*option) && std::find(read.begin(), read.end(), option) == read.end()) {
            result.problem = QStringLiteral("--%1 is not read in mode %2").arg(option->names().front(), mode);
            return result;
        }
    }

    const std::optional<int> sheet1 = sheetPosition(parser, sheet1_);
    const std::optional<int> sheet2 = sheetPosition(parser, sheet2_);
    // When both positions are bad, sheet1 is the one named.
    if (!sheet1 || !sheet2) {
        result.problem = QStringLiteral("--%1 \"%2\" is not a sheet position (1 for the first sheet)")
                             .arg(!sheet1 ? QStringLiteral("sheet1") : QStringLiteral("sheet2"),
                                  parser.value(!sheet1 ? sheet1_ : sheet2_));
        return result;
    }
    request.Sheet1 = *sheet1;
    request.Sheet2 = *sheet2;
    // Replaces Range with the mode resolved from the sheet positions, so the default start and the
    // --align check below see that mode, not the typed one.
    if (request.Mode == CompareMode::Range)
        request.Mode = resolveCompareMode(AreaOption::Range, request.Sheet1, request.Sheet2);
    request.Range1 = parser.value(range1_);
    request.Range2 = parser.value(range2_);
    const bool rows = request.Mode == CompareMode::Rows;
    // Rows mode starts at "1", every other mode at "A"; an explicit --start is kept as typed and
    // checked by startFieldProblem below.
    request.StartColumn = parser.isSet(start_) ? parser.value(start_) : rows ? QStringLiteral("1") : QStringLiteral("A");
    request.EndColumn = parser.value(end_);
    request.IdentifyingColumns = parser.value(identifying_);
    request.IgnoreColumns = parser.value(ignore_);
    if (parser.isSet(align_)) {
        // "both" sets both flags; any word other than rows, columns or both sets neither and is
        // refused just below.
        const QString align = parser.value(align_).trimmed().toLower();
        const bool both = align == QLatin1String("both");
        request.AlignRows = both || align == QLatin1String("rows");
        request.AlignColumns = both || align == QLatin1String("columns");
        if (!request.AlignRows && !request.AlignColumns) {
            result.problem = QStringLiteral("unknown alignment \"%1\": it is rows, columns or both").arg(align);
            return result;
        }
        // Rows mode aligns its rows, columns mode its columns.
        const bool made = request.Mode == CompareMode::WholeWorkbook ||
                          (request.Mode == CompareMode::Rows && request.AlignRows && !request.AlignColumns) ||
                          (request.Mode == CompareMode::Columns && request.AlignColumns && !request.AlignRows);
        // For example, --mode rows --align both sets AlignColumns, so it is refused with "it
        // aligns rows"; a mode still Range after resolving is refused whatever the value.
        if (!made) {
            result.problem = request.Mode == CompareMode::Range
                                 ? QStringLiteral("--align is not read in mode %1").arg(mode)
                                 : QStringLiteral("--align %1 is not made in mode %2: it aligns %3")
                                       .arg(align, mode,
                                            request.Mode == CompareMode::Rows ? QStringLiteral("rows")
                                                                              : QStringLiteral("columns"));
            return result;
        }
    }

    // Set in every mode: an absent span is to mean the used one.
    request.SpanDefaultsToUsed = true;
    request.Formulas = parser.isSet(formulas_);
    // The start field is checked before the bounds, and only the first problem found is kept.
    if (auto problem = startFieldProblem(request.Mode, request.StartColumn))
        result.problem = problem->text;
    else if (auto bounds = boundsProblem(request))
        result.problem = bounds->text;
    // The request is filled even when a problem is set: callers must check problem before using
    // it.
    return result;
}

} // namespace duolex
