#pragma once

#include <QString>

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
    // Compare the cells' formulas as well as their values (off by default;
    // the workbooks must be read with their formulas).
    bool Formulas = false;
    // A keyed mode's empty span reads as the columns (Rows mode) or rows
    // that the cells of both sheets cover, rather than as a mistake
    // (duolex-diff, where the span is an option one may leave out).
    bool SpanDefaultsToUsed = false;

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

} // namespace duolex
