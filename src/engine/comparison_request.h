#pragma once

#include "workbook/cell_reference.h"

#include <QString>
#include <optional>

namespace duolex {

enum class CompareMode { WholeWorkbook, Range, Rows, Columns };

// The description of one comparison run, assembled from the windows' fields
// when "Start Comparing" is pressed. Text fields hold what the user typed; the
// four "column" fields carry rows or columns by mode, as their captions say.
struct ComparisonRequest {
    QString FilePath1;
    QString FilePath2;
    CompareMode Mode = CompareMode::Range;
    int Sheet1 = -1; // 1-based sheet position; 0 the blank list entry; -1 nothing chosen
    int Sheet2 = -1;
    QString Range1;
    QString Range2;
    QString StartColumn = QStringLiteral("1");
    QString EndColumn;
    QString IdentifyingColumns;
    QString IgnoreColumns;
    // Pair rows and columns by key or by content rather than by position,
    // so that inserted, deleted and moved ones are found (off by default).
    bool AlignRows = false;
    bool AlignColumns = false;

    // A side that names no sheet (-1, nothing chosen, or 0, the blank entry)
    // uses the other side's choice.
    int effectiveSheet1() const { return Sheet1 < 1 ? Sheet2 : Sheet1; }
    int effectiveSheet2() const { return Sheet2 < 1 ? Sheet1 : Sheet2; }
    // In Range mode an empty range text takes the other side's text.
    QString effectiveRange1() const { return Range1.isEmpty() ? Range2 : Range1; }
    QString effectiveRange2() const { return Range2.isEmpty() ? Range1 : Range2; }
};

// The options of the area window, in the order they are tested.
enum class AreaOption { Range, Rows, Columns };

// The mode a run from the area window takes: "Range" becomes the whole-workbook
// comparison while neither worksheet list names a sheet.
CompareMode resolveCompareMode(AreaOption option, int sheet1, int sheet2);

// A request refused before any engine runs, with the message box's texts.
struct RequestProblem {
    QString text;
    QString title;
    bool operator==(const RequestProblem&) const = default;
};

// The bound checks read numbers as leadingNumber (workbook/cell_reference.h) does.

// The start field of the Rows mode must read as a number; empty text does not.
std::optional<RequestProblem> startFieldProblem(CompareMode mode, const QString& start);

// The bound checks of "Start Comparing": start after end, in rows or columns.
std::optional<RequestProblem> boundsProblem(const ComparisonRequest& request);

} // namespace duolex
