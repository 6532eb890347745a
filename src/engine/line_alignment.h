#pragma once

#include <QString>
#include <cstdint>
#include <limits>
#include <vector>

namespace duolex {

// Aligning the rows (or columns) of two compared blocks, so that a row
// inserted, deleted or moved in one file does not make every row after it
// differ. A "line" is a row or a column of a block, numbered from 0 on each
// side. The alignment pairs each line of file 1 with at most one of file 2;
// the others are only in one file.
//
// What it aims at is the fewest reported cells: a value that differs counts
// one, a value missing in one file counts one. A line only in one file
// reports each of its values as missing; a pair reports its differing cells.
// So pairing two lines never costs more than leaving both unpaired, and a
// line that holds no value is never reported as only in its file: it pairs
// with whatever stands opposite, or is left out of the drawing.
//
// Costs are bounded: the content diff spends at most kAlignmentWork steps;
// a stretch without unique lines is paired at least cost within
// kGapPairingCells comparisons of two lines, or by the longest common
// sequence of equal lines within kExactDiffCells table cells; the pairing of
// least cost inside one gap spends at most kGapPairingCells comparisons. A
// larger gap is paired walking along it, looking at most kGapLookahead lines
// ahead for a similar line; where none is, the two lines are paired by
// position, and the alignment says so.
inline constexpr std::uint64_t kAlignmentWork = 40'000'000;
inline constexpr std::uint64_t kExactDiffCells = 4'000'000;
inline constexpr std::uint64_t kGapPairingCells = 250'000;
inline constexpr std::size_t kGapLookahead = 16;

inline constexpr std::uint32_t kNoLine = std::numeric_limits<std::uint32_t>::max();

// One line of the result, in drawing order: line1 of file 1 and line2 of
// file 2, either kNoLine where the line is only in the other file.
struct AlignedLine {
    std::uint32_t line1;
    std::uint32_t line2;

    bool operator==(const AlignedLine&) const = default;
};

struct Alignment {
    // Every paired line and every line only in one file that holds a value;
    // a line empty in its file and paired with none is not drawn.
    std::vector<AlignedLine> lines;
    std::uint32_t added = 0;   // lines only in file 2 (holding values)
    std::uint32_t removed = 0; // lines only in file 1 (holding values)
    std::uint32_t moved = 0;   // paired lines that stand elsewhere in the other file's order
    // Some lines were paired by position because aligning them would have
    // reported more, or their gap was larger than the budget.
    bool byPosition = false;

    // Which line of the other file each line is paired with (kNoLine: none).
    std::vector<std::uint32_t> partners1;
    std::vector<std::uint32_t> partners2;
};

// The values of the lines of one side: for each line its non-empty cells as
// (position across the line, hash of the comparison text), positions
// ascending; and a fingerprint of the whole line. Two lines with the same
// cells have the same fingerprint; an empty line's fingerprint is 0.
class LineContents {
public:
    // Placeless lines are compared as the multisets of their values (columns
    // whose rows may move): a cell's position is then derived from its value.
    explicit LineContents(bool placeless = false) : placeless_(placeless) {}

    void reserve(std::size_t cells, std::uint32_t lines);
    // Cells of the line being built, positions ascending.
    void addCell(std::uint32_t position, const QString& text);
    // `hash` is the text's hash (textHash), never 0.
    void addCellHash(std::uint32_t position, std::uint64_t hash);
    // Ends the line being built (an empty one when no cell was added).
    void endLine();

    std::uint32_t count() const { return std::uint32_t(fingerprints_.size()); }
    std::uint64_t fingerprint(std::uint32_t line) const { return fingerprints_[line]; }
    std::uint32_t cellCount(std::uint32_t line) const { return starts_[line + 1] - starts_[line]; }
    bool placeless() const { return placeless_; }
    // The share of equal cells of two lines (one of each side): the cells at
    // the same position with the same text, over the larger count of
    // non-empty cells; 1 for two empty lines.
    double similarity(std::uint32_t line, const LineContents& other, std::uint32_t otherLine) const;
    // The cells reported when the two lines are paired: those only one holds
    // and those both hold with different texts. (Placeless lines: as if every
    // value of the shorter line met one of the other, equal values first.)
    std::uint32_t pairCost(std::uint32_t line, const LineContents& other, std::uint32_t otherLine) const;

private:
    // Cells at the same position, and those of them with equal texts.
    void meeting(std::uint32_t line, const LineContents& other, std::uint32_t otherLine, std::uint32_t& both,
                 std::uint32_t& equal) const;

    // The cells of all lines, line after line (apart: 12 bytes a cell).
    std::vector<std::uint32_t> positions_;
    std::vector<std::uint64_t> hashes_;
    std::vector<std::uint32_t> starts_{0};
    std::vector<std::uint64_t> fingerprints_;
    std::uint64_t building_ = 0;
    bool placeless_ = false;
};

// Lines of the two sides paired by content: a diff over the fingerprints
// (common ends, then lines unique in both sides as anchors, patience style,
// and an exact diff of small stretches without them) pairs equal lines;
// lines equal to a line elsewhere in the other file are paired as moved;
// then, within each gap between paired lines, the lines are paired in order
// at the least cost, ties pairing them in place, never at more cost than
// pairing the gap by position. A result that would report more than pairing
// every line by position is replaced by that pairing.
inline constexpr double kSimilarEnough = 0.5;
Alignment alignByContent(const LineContents& side1, const LineContents& side2);

// Lines paired by their keys (the identifying values, joined): each key of
// file 1 with the same key in file 2, wherever it stands, the n-th line of a
// repeated key with the n-th line of that key in the other file (lines
// without any identifying value share the empty key). Paired lines out of
// the other file's order count as moved. A line empty in its file (`empty1`,
// `empty2`; none given: no line is) and paired with none is not drawn.
Alignment alignByKey(const std::vector<QString>& keys1, const std::vector<QString>& keys2,
                     const std::vector<bool>& empty1 = {}, const std::vector<bool>& empty2 = {});

} // namespace duolex
