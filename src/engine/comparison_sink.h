#pragma once

#include "engine/comparison_request.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace duolex {

// What a compared cell came to. The first four are tested in this order.
enum class CellOutcome : std::uint8_t {
    Equal,
    MissingInFile2, // file 1 holds a value, file 2's cell is empty
    MissingInFile1, // file 2 holds a value, file 1's cell is empty
    Different,      // both hold a value, and the values differ
    Uncompared,     // shown with file 1's text only: a cell of a keyed row outside its key
};

CellOutcome cellOutcome(const QString& text1, const QString& text2);

inline bool isDifference(CellOutcome outcome)
{
    return outcome == CellOutcome::MissingInFile2 || outcome == CellOutcome::MissingInFile1 ||
           outcome == CellOutcome::Different;
}

// The shape of a compared block: a sheet pair compared cell by cell (the
// whole workbook, a range), rows keyed by identifying columns, or columns
// keyed by identifying rows.
enum class BlockKind : std::uint8_t { Cells, Rows, Columns };

// How much of a block its drawing shows: all of it (long runs of empty rows
// and columns folded into gaps), only the rows and columns that hold a
// value, or only the cells that hold a value.
enum class DrawnPart : std::uint8_t { Whole, ValueLines, ValueCells };

// What aligning the rows or the columns of a block found: lines only in
// file 2 (added), only in file 1 (removed), paired out of order (moved), and
// whether a gap beyond the budget was paired by position.
struct LinesAligned {
    bool aligned = false;
    bool byKey = false;
    std::uint32_t added = 0;
    std::uint32_t removed = 0;
    std::uint32_t moved = 0;
    bool byPosition = false;
};

// One compared block. Block row i and column j are, in file 1, row
// firstRow1 + i and column firstColumn1 + j (the keyed rows' columns skip
// those left out), and in file 2 the same from firstRow2 and firstColumn2.
struct ComparedBlock {
    BlockKind kind = BlockKind::Cells;
    // The identifying list names rows or columns, so that the block is keyed.
    bool keyed = false;
    // The compared sheets' names, and whether each file has the sheet (a
    // whole-workbook comparison pairs a sheet with none where one file has
    // fewer): a missing side's name is empty.
    QString sheet1;
    QString sheet2;
    bool inFile1 = true;
    bool inFile2 = true;
    std::uint32_t firstRow1 = 1;
    std::uint32_t firstColumn1 = 1;
    std::uint32_t firstRow2 = 1;
    std::uint32_t firstColumn2 = 1;
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    // The columns the block spans, those left out included (keyed rows).
    std::uint32_t spannedColumns = 0;
    // The columns its drawing shows, a run folded into a gap counting one.
    std::uint32_t shownColumns = 0;
    // The keyed kinds' area as it was asked for: the first and last row and
    // column (a keyed block starts at firstRow and firstColumn), and the
    // lists as typed, each empty when it names nothing.
    std::uint32_t firstRow = 1;
    std::uint32_t lastRow = 0;
    std::uint32_t firstColumn = 1;
    std::uint32_t lastColumn = 0;
    QString identifying;
    QString ignore;
    // Keyed columns: the row whose values decide whether a column is the
    // same (the first identifying row); 0 when no row identifies.
    std::uint32_t keyRow = 0;
    DrawnPart drawn = DrawnPart::Whole;
    // Whether rows and columns were aligned (paired by key or content rather
    // than by position), and what that found.
    LinesAligned rowsAligned;
    LinesAligned columnsAligned;

    // The name the compared sheet goes by: file 1's, or file 2's where file 1 has none.
    const QString& sheetName() const { return inFile1 ? sheet1 : sheet2; }
};

// How a row of a block is compared.
enum class RowRole : std::uint8_t {
    Compared,    // every cell shown is compared
    SameRecord,  // keyed rows: the identifying values agree; shown with file 1's texts
    OtherRecord, // keyed rows: an identifying value differs: file 1's row is removed, file 2's added
    LeftOut,     // ignored, or (keyed columns) not identifying: no cells
    Removed,     // aligned: a row only in file 1 (its number is file 1's)
    Added,       // aligned: a row only in file 2 (its number is file 2's)
};

// One compared cell of the current row: its place in each file, both texts
// (the comparison texts) and what they came to. A key cell is an
// identifying cell of a keyed row (a keyed column's key cells are those of
// its identifying rows). In an aligned block, a cell of a row or column
// that only one file has gives 0 as the other file's row or column.
struct ComparedCell {
    std::uint32_t row1;
    std::uint32_t column1;
    std::uint32_t row2;
    std::uint32_t column2;
    const QString& text1;
    const QString& text2;
    CellOutcome outcome;
    bool key;
};

// How a run ended: the number of failed statements it went on after (the
// whole-workbook comparison reports each through its error trap).
struct RunEnd {
    int failures = 0;
};

// What every comparison reports to, as the readers report to their
// WorkbookSink: the blocks it compares, each cell's outcome in drawing order,
// the gaps it folds, what it noticed, and its end. The comparisons know no
// document and no window: the documents, the counts and any other output are
// listeners of this interface. Nothing is kept here; a listener that needs
// the whole result holds what it needs.
//
// Order of events: runStarted; blocksPlanned (some runs); for each block: blockStarted, its columns
// as shown (columnShown, columnsFolded, columnReplaced), then row by row
// rowStarted, the cells and folded cells, rowEnded, or rowsFolded for a run
// of empty rows; blockEnded. Then the notices, comparisonEnded and runEnded.
// A run that fails part way (a narrowed comparison's first failure, running
// out of memory) stops its events there: no runEnded follows.
class ComparisonSink {
public:
    virtual ~ComparisonSink() = default;

    virtual void runStarted(const ComparisonRequest& request) {}
    // A run that pairs all its blocks before reporting any (a whole
    // workbook that aligns) describes them here first, as blockStarted
    // will: listeners whose output opens with what was found in every block
    // learn it before the first cell.
    virtual void blocksPlanned(const std::vector<ComparedBlock>& blocks) {}
    virtual void blockStarted(const ComparedBlock& block) {}
    // The block's columns left to right (file 1's column numbers): one
    // shown, a run of `count` columns of the block empty in both files
    // folded into one gap, or (keyed columns) one whose key-row values
    // differ: file 1's column is removed and file 2's added in its place.
    virtual void columnShown(std::uint32_t column) {}
    virtual void columnsFolded(std::uint32_t first, std::uint32_t last, std::uint32_t count) {}
    virtual void columnReplaced(std::uint32_t column) {}
    // Aligned columns: one only in file 1 (file 1's number) or only in file
    // 2 (file 2's number), in the drawing's order among those shown.
    virtual void columnRemoved(std::uint32_t column1) {}
    virtual void columnAdded(std::uint32_t column2) {}
    // A row (file 1's number) with its role; its cells follow in order.
    virtual void rowStarted(std::uint32_t row, RowRole role) {}
    virtual void cellCompared(const ComparedCell& cell) {}
    // Columns first..last of the row hold no value in either file: shown as
    // one gap across `span` of the drawing's columns.
    virtual void cellsFolded(std::uint32_t first, std::uint32_t last, std::uint32_t span) {}
    virtual void rowEnded() {}
    // Rows first..last hold no value in either file.
    virtual void rowsFolded(std::uint32_t first, std::uint32_t last) {}
    virtual void blockEnded() {}
    // Something about the files the user should know (a sentence naming the file).
    virtual void notice(const QString& text) {}
    // Every result is given: listeners that publish do so now. A listener
    // that fails throws, and the run reports it.
    virtual void comparisonEnded() {}
    virtual void runEnded(const RunEnd& end) {}
};

// Several listeners at once, each hearing every event in the order given.
// A listener that throws ends the event there.
class SinkFanOut final : public ComparisonSink {
public:
    SinkFanOut(std::initializer_list<ComparisonSink*> sinks);

    void runStarted(const ComparisonRequest& request) override;
    void blocksPlanned(const std::vector<ComparedBlock>& blocks) override;
    void blockStarted(const ComparedBlock& block) override;
    void columnShown(std::uint32_t column) override;
    void columnsFolded(std::uint32_t first, std::uint32_t last, std::uint32_t count) override;
    void columnReplaced(std::uint32_t column) override;
    void columnRemoved(std::uint32_t column1) override;
    void columnAdded(std::uint32_t column2) override;
    void rowStarted(std::uint32_t row, RowRole role) override;
    void cellCompared(const ComparedCell& cell) override;
    void cellsFolded(std::uint32_t first, std::uint32_t last, std::uint32_t span) override;
    void rowEnded() override;
    void rowsFolded(std::uint32_t first, std::uint32_t last) override;
    void blockEnded() override;
    void notice(const QString& text) override;
    void comparisonEnded() override;
    void runEnded(const RunEnd& end) override;

private:
    std::vector<ComparisonSink*> sinks_;
};

// The counts of a run and how it ended: what the exit status of
// duolex-diff and the summary of the results window are made from.
class ComparisonSummary : public ComparisonSink {
public:
    void runStarted(const ComparisonRequest& request) override;
    void blockStarted(const ComparedBlock& block) override;
    void columnReplaced(std::uint32_t column) override;
    void columnRemoved(std::uint32_t column1) override;
    void columnAdded(std::uint32_t column2) override;
    void rowStarted(std::uint32_t row, RowRole role) override;
    void cellCompared(const ComparedCell& cell) override;
    void notice(const QString& text) override;
    void comparisonEnded() override;
    void runEnded(const RunEnd& end) override;

    int differentValues() const { return different_; }
    int missingValues() const { return missingIn1_ + missingIn2_; }
    int missingInFile1() const { return missingIn1_; }
    int missingInFile2() const { return missingIn2_; }
    int differences() const { return different_ + missingIn1_ + missingIn2_; }
    // Keyed rows and columns whose identifying values differ.
    int otherRecords() const { return otherRecords_; }
    int replacedColumns() const { return replacedColumns_; }
    // Aligned rows and columns only in file 2 (added) or only in file 1 (removed).
    int addedRows() const { return addedRows_; }
    int removedRows() const { return removedRows_; }
    int addedColumns() const { return addedColumns_; }
    int removedColumns() const { return removedColumns_; }
    const QStringList& notices() const { return notices_; }

    // Every result was given and published (comparisonEnded went through).
    bool published() const { return published_; }
    // The run ended, and no statement of it failed.
    bool succeeded() const { return ended_ && failures_ == 0; }

    // "12 differences: 9 different, 3 missing", as duolex-diff prints it;
    // "0 differences in the identifying columns A: 0 different, 0 missing"
    // where only those were compared.
    QString countsLine() const;
    // The same for people: "No differences", "1 difference: 1 different, 0
    // missing", "No differences in the identifying rows 1".
    QString text() const;

private:
    // What was compared, when only part of the block was: keyed rows or
    // columns that are not aligned compare only their identifying cells
    // (" in the identifying columns A, C"); empty otherwise.
    QString comparedPart_;
    int different_ = 0;
    int missingIn1_ = 0;
    int missingIn2_ = 0;
    int otherRecords_ = 0;
    int replacedColumns_ = 0;
    int addedRows_ = 0;
    int removedRows_ = 0;
    int addedColumns_ = 0;
    int removedColumns_ = 0;
    QStringList notices_;
    bool published_ = false;
    bool ended_ = false;
    int failures_ = 0;
};

// Shows a run's notices together in one plain message once every result is
// given, before the listeners after it publish.
class NoticeDisplay final : public ComparisonSink {
public:
    void runStarted(const ComparisonRequest& request) override { notices_.clear(); }
    void notice(const QString& text) override { notices_ << text; }
    void comparisonEnded() override;

private:
    QStringList notices_;
};

} // namespace duolex
