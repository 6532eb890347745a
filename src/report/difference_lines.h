#pragma once

#include "engine/comparison_sink.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace duolex {

// A text as the line formats write it: every character that could end a
// line, move the cursor or reorder text (C0 and C1 controls, DEL, the line
// and paragraph separators, the bidirectional controls) and every lone
// surrogate written as an escape (\n, \r, \t, \uXXXX), and the backslash as
// \\, so that any text keeps to one line and reads back exactly. In `quoted`
// form the text is put in double quotes and its own quotes are written \".
QString escapedText(const QString& text, bool quoted);

// A sheet name as an address begins with it: as it is when it holds only
// letters, digits, "_" and "." and does not start with a digit, otherwise
// in single quotes, its own quotes doubled, as spreadsheets write it
// ('Q1 2024'!A1), escaped as above.
QString sheetReference(const QString& name);

// The listener that writes one line per difference, in either format:
//
// Text, for reading, diffing and grepping, each address file 1's, with
// file 2's after it when it lies elsewhere ("Sheet1!C3 (FILE2: Data!A1)"):
//     Sheet1!C3: "old" -> "new"
//     Sheet1!B2: missing in FILE2 ("value")
//     Sheet1!B4: missing in FILE1 ("value")
//     Records!4:4: row removed from FILE1      (keyed rows: another record,
//     Records!4:4: row added in FILE2           whose key cells follow)
//     Headers!B:B: column removed from FILE1   (keyed columns)
//     Headers!B:B: column added in FILE2
// With alignment, a row or column only in one file gets the same lines, with
// only that file's address, and each of its values is missing in the other;
// a cell only file 2 has is named by its place there.
// JSON: one object per line per difference, with its kind ("different",
// "missing-in-file1", "missing-in-file2", "row-removed", "row-added",
// "column-removed", "column-added"), the sheet names and the addresses in
// both files (null where a file has no such sheet), both texts, "key": true
// for an identifying cell; then, once every result is given, an object of
// kind "summary" with the files, the counts and the notices.
class DifferenceLines final : public ComparisonSink {
public:
    enum class Format { Text, Json };
    // Receives each line, its line break included.
    using Writer = std::function<void(const QByteArray& line)>;

    DifferenceLines(Format format, Writer writer);

    void runStarted(const ComparisonPlan& plan) override;
    void blockStarted(const ComparedBlock& block) override;
    void columnReplaced(std::uint32_t column) override;
    void columnRemoved(std::uint32_t column1) override;
    void columnAdded(std::uint32_t column2) override;
    void rowStarted(std::uint32_t row, RowRole role) override;
    void cellCompared(const ComparedCell& cell) override;
    void notice(const QString& text) override;
    void comparisonEnded() override;

private:
    // file 1's address and file 2's, each empty where the file has no sheet.
    QString address(const QString& place1, const QString& place2) const;
    // A line of a keyed row or column: its number in each file.
    void lineOf(const char* kind, std::uint32_t number1, std::uint32_t number2, const QString& what);
    // The same for an aligned row or column only in one file (0 for the other's number).
    void alignedLineOf(const char* kind, bool rows, std::uint32_t number1, std::uint32_t number2,
                       const QString& what);
    void write(const QString& text);

    Format format_;
    Writer writer_;
    ComparisonSummary counts_;
    ComparisonPlan plan_;
    ComparedBlock block_;
    QString sheetRef1_;
    QString sheetRef2_;
};

} // namespace duolex
