#pragma once

#include "engine/area_list.h"
#include "engine/comparison_request.h"
#include "spreadsheet/value_text.h"
#include "spreadsheet/workbook.h"
#include "workbook/cell_reference.h"

#include <QString>
#include <optional>

namespace duolex {

// A comparison as the engines run it: every text of its request read once,
// into what it names, against the two workbooks (their sheets, grids and
// used cells). The engines read nothing else of the request.
struct ComparisonPlan {
    // How the run reads cells as text: made from the locale the request was
    // read in (Qt's default locale: the user's, or a test's), the same for
    // the whole run.
    CellTextFormat textFormat{QLocale()};
    CompareMode mode = CompareMode::WholeWorkbook;
    QString path1; // as the documents and notices name the files
    QString path2;
    bool alignRows = false;
    bool alignColumns = false;
    // Formulas compared as well as values (the workbooks read with them).
    bool formulas = false;
    // Range and keyed modes: each file's compared sheet, by position from 1.
    int sheet1 = 0;
    int sheet2 = 0;
    // Range mode: each side's area, the same size on both (the larger of
    // the two asked for; both within their sheets).
    RangeArea area1;
    RangeArea area2;
    // Keyed modes: the columns the rows span and the rows compared (rows
    // mode), or the rows the columns span and the columns compared
    // (columns mode); the identifying and ignored rows or columns, and the
    // lists as the documents name them (empty where a list names nothing).
    LineSpan span;
    LineSpan bounds;
    AreaList identifying;
    AreaList ignored;
    QString identifyingText;
    QString ignoredText;
};

// A request refused before any engine runs, with the message box's texts.
struct RequestProblem {
    QString text;
    QString title;
    bool operator==(const RequestProblem&) const = default;
};

// The checks "Start Comparing" makes of the texts alone before anything is
// read. The start field of the Rows mode must be a row number (as every
// number a user types is read: workbook/cell_reference.h, parseWholeNumber).
std::optional<RequestProblem> startFieldProblem(CompareMode mode, const QString& start);
// Start after end, in rows or columns (bounds that are no row or column are
// left to readPlan, which names them).
std::optional<RequestProblem> boundsProblem(const ComparisonRequest& request);

// Reads every text of the request, in the order the comparison needs them:
// the sheets, then the range addresses (Range mode), or the ignored and
// identifying lists, the span and the bounds (keyed modes). Throws
// UserMistake for the first text that does not read, naming the field and
// what is wrong, or for an area that lies beyond a sheet or holds nothing.
ComparisonPlan readPlan(const ComparisonRequest& request, const ComparedWorkbooks& books);

} // namespace duolex
