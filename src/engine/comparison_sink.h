#pragma once

#include "engine/comparison_plan.h"
#include "workbook/cell_value.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace duolex {

// What a compared cell came to. The first four are tested in this order.
enum class CellOutcome : std::uint8_t {
    Equal,
    MissingInFile2,   // file 1 holds a value, file 2's cell is empty
    MissingInFile1,   // file 2 holds a value, file 1's cell is empty
    Different,        // both hold a value, and the values differ
    Uncompared,       // shown with file 1's text only: a cell of a keyed row outside its key
    FormulaDifferent, // formulas compared: the values agree, the formulas do not
};

CellOutcome cellOutcome(const QString& text1, const QString& text2);

inline bool isDifference(CellOutcome outcome)
{
    return outcome == CellOutcome::MissingInFile2 || outcome == CellOutcome::MissingInFile1 ||
           outcome == CellOutcome::Different || outcome == CellOutcome::FormulaDifferent;
}

// The shape of a compared block: a sheet pair compared cell by cell (the
// whole workbook, a range), rows keyed by identifying columns, or columns
// keyed by identifying rows.
enum class BlockKind : std::uint8_t { Cells, Rows, Columns };

// Which of a block's rows and columns hold a value in either file: what a
// listener needs to know of a block before its first row, to decide how to
// show it (a drawing folds the runs of rows and columns that hold none).
// Rows and columns are counted in the order they are reported, 0-based.
struct BlockShape {
    std::uint32_t rows = 0;
    // Each column as file 1's and file 2's sheet column (0 where that file
    // has none: an aligned column only in the other file).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> columns;
    std::vector<std::uint32_t> valueRows;    // ascending
    std::vector<std::uint32_t> valueColumns; // ascending
    // Stored cells of both files in the block.
    std::uint64_t values = 0;
};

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
    // Where the block holds values (set as the block starts).
    std::shared_ptr<const BlockShape> shape;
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

class Sheet;
struct FormulaCell;

// The formula of a compared cell, written out only when a listener asks for
// it (most differences are of values, and most listeners show no formula).
class CellFormula {
public:
    CellFormula() = default;
    CellFormula(const Sheet* sheet, const FormulaCell* cell) : sheet_(sheet), cell_(cell) {}
    explicit operator bool() const { return cell_ != nullptr; }
    // The formula as written in its cell; empty for none.
    QString text() const;

private:
    const Sheet* sheet_ = nullptr;
    const FormulaCell* cell_ = nullptr;
};

// One compared cell of the current row: its place in each file, both texts
// (the comparison texts) and what they came to, and its column of the block
// (0-based, in the order the columns are reported). A key cell is an
// identifying cell of a keyed row (a keyed column's key cells are those of
// its identifying rows). In an aligned block, a cell of a row or column
// that only one file has gives 0 as the other file's row or column. A cell
// equal only by a rule (its texts differ: numbers within the tolerance,
// texts alike but for case or blanks) is Equal, and says so.
// The values the texts were read from come with them for listeners that
// want them (wantsValues), to write values as what they are (numbers,
// dates, texts): each file's value of the cell (empty where that file's
// cell is empty), given also for a cell shown with file 1's text alone (a
// keyed row's cell outside its key). A text value points into its
// workbook, valid during the event.
struct ComparedCell {
    std::uint32_t row1;
    std::uint32_t column1;
    std::uint32_t row2;
    std::uint32_t column2;
    const QString& text1;
    const QString& text2;
    CellOutcome outcome;
    bool key;
    std::uint32_t blockColumn;
    // Formulas compared: each cell's formula (none where it holds none, and
    // on an equal cell), and whether the two differ (a value that differs
    // too is Different, the formulas given with it).
    CellFormula formula1;
    CellFormula formula2;
    bool formulasDiffer = false;
    bool equalByRule = false;
    CellValue value1;
    CellValue value2;
};

// How a run ended: the number of failed statements it went on after (the
// whole-workbook comparison reports each through its error trap).
struct RunEnd {
    int failures = 0;
};

// What every comparison reports to, as the readers report to their
// WorkbookSink: the blocks it compares, each row, each cell that holds a
// value in either file (every cell between them is empty in both), what it
// noticed, and its end. The comparisons know no document and no window: the
// documents, the counts and any other output are listeners of this
// interface, and each decides how to show what it hears (a drawing draws
// the empty cells between those reported, and folds long runs of empty
// rows and columns). Nothing is kept here; a listener that needs the whole
// result holds what it needs.
//
// Order of events: runStarted; blocksPlanned (some runs); for each block:
// blockStarted, its columns left to right (columnShown, columnReplaced,
// columnRemoved, columnAdded; keyed columns without a key row report none),
// then every row of the block in order: rowStarted, the cells that hold a
// value, left to right, rowEnded; blockEnded. Then the notices,
// comparisonEnded and runEnded. A run that fails part way (a narrowed
// comparison's first failure, running out of memory, a cancel) stops its
// events there: no runEnded follows.
class ComparisonSink {
public:
    virtual ~ComparisonSink() = default;

    virtual void runStarted(const ComparisonPlan& plan) {}
    // A run that pairs all its blocks before reporting any (a whole
    // workbook that aligns) describes them here first, as blockStarted
    // will: listeners whose output opens with what was found in every block
    // learn it before the first cell.
    virtual void blocksPlanned(const std::vector<ComparedBlock>& blocks) {}
    virtual void blockStarted(const ComparedBlock& block) {}
    // The block's columns left to right (file 1's column numbers): one
    // shown, or (keyed columns) one whose key-row values differ: file 1's
    // column is removed and file 2's added in its place.
    virtual void columnShown(std::uint32_t column) {}
    virtual void columnReplaced(std::uint32_t column) {}
    // Aligned columns: one only in file 1 (file 1's number) or only in file
    // 2 (file 2's number), in the drawing's order among those shown.
    virtual void columnRemoved(std::uint32_t column1) {}
    virtual void columnAdded(std::uint32_t column2) {}
    // A row (file 1's number; file 2's for an aligned row only there) with
    // its role; the cells that hold a value follow in order.
    virtual void rowStarted(std::uint32_t row, RowRole role) {}
    virtual void cellCompared(const ComparedCell& cell) {}
    virtual void rowEnded() {}
    virtual void blockEnded() {}
    // Something about the files the user should know (a sentence naming the file).
    virtual void notice(const QString& text) {}
    // Every result is given: listeners that publish do so now. A listener
    // that fails throws, and the run reports it.
    virtual void comparisonEnded() {}
    virtual void runEnded(const RunEnd& end) {}
    // Whether the listener reads the compared cells' values (value1,
    // value2) and not only their texts: the comparison fills them only
    // for a listener that does.
    virtual bool wantsValues() const { return false; }
};

// Several listeners at once, each hearing every event in the order given.
// A listener that throws ends the event there.
class SinkFanOut final : public ComparisonSink {
public:
    SinkFanOut(std::initializer_list<ComparisonSink*> sinks);

    void runStarted(const ComparisonPlan& plan) override;
    void blocksPlanned(const std::vector<ComparedBlock>& blocks) override;
    void blockStarted(const ComparedBlock& block) override;
    void columnShown(std::uint32_t column) override;
    void columnReplaced(std::uint32_t column) override;
    void columnRemoved(std::uint32_t column1) override;
    void columnAdded(std::uint32_t column2) override;
    void rowStarted(std::uint32_t row, RowRole role) override;
    void cellCompared(const ComparedCell& cell) override;
    void rowEnded() override;
    void blockEnded() override;
    void notice(const QString& text) override;
    void comparisonEnded() override;
    void runEnded(const RunEnd& end) override;
    bool wantsValues() const override;

private:
    std::vector<ComparisonSink*> sinks_;
};

// The counts of a run and how it ended: what the exit status of
// duolex-diff and the summary of the results window are made from.
class ComparisonSummary : public ComparisonSink {
public:
    void runStarted(const ComparisonPlan& plan) override;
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
    int differences() const { return different_ + missingIn1_ + missingIn2_ + differentFormulas_; }
    // Formulas compared: cells whose formulas differ where the values agree.
    int differentFormulas() const { return differentFormulas_; }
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
    // where only those were compared; formulas compared, the formulas that
    // differ where the values agree follow (", 2 formulas").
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
    QString formulasPart() const;
    int differentFormulas_ = 0;
    bool formulas_ = false; // formulas compared
    QStringList notices_;
    bool published_ = false;
    bool ended_ = false;
    int failures_ = 0;
};

} // namespace duolex
