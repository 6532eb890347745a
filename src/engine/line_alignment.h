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
// Costs are bounded: the content diff spends at most kAlignmentWork steps,
// the exact diff of a stretch without unique lines at most kExactDiffCells
// table cells, and the best pairing of edited lines inside one gap at most
// kGapPairingCells comparisons of two lines. A larger gap is paired walking
// along it, looking at most kGapLookahead lines ahead for a similar line;
// where none is, the two lines are paired by position, as without
// alignment, and the alignment says so.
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
    std::vector<AlignedLine> lines;
    std::uint32_t added = 0;   // lines only in file 2
    std::uint32_t removed = 0; // lines only in file 1
    std::uint32_t moved = 0;   // paired lines that stand elsewhere in the other file's order
    // Some gap was larger than the budget: its lines were paired by position.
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
    // Cells of the line being built, positions ascending.
    void addCell(std::uint32_t position, const QString& text);
    void addCellHash(std::uint32_t position, std::uint64_t hash);
    static std::uint64_t hashOf(const QString& text);
    // Ends the line being built (an empty one when no cell was added).
    void endLine();

    std::uint32_t count() const { return std::uint32_t(fingerprints_.size()); }
    std::uint64_t fingerprint(std::uint32_t line) const { return fingerprints_[line]; }
    // The share of equal cells of two lines (one of each side): the cells at
    // the same position with the same text, over the larger count of
    // non-empty cells; 1 for two empty lines.
    double similarity(std::uint32_t line, const LineContents& other, std::uint32_t otherLine) const;

private:
    struct Cell {
        std::uint32_t position;
        std::uint64_t hash;
    };
    std::vector<Cell> cells_;
    std::vector<std::uint32_t> starts_{0};
    std::vector<std::uint64_t> fingerprints_;
    std::uint64_t building_ = 0;
};

// Lines of the two sides paired by content: a diff over the fingerprints
// (common ends, then lines unique in both sides as anchors, patience style,
// and an exact diff of small stretches without them); then lines equal to a
// line elsewhere in the other file paired as moved; then, within each gap
// between paired lines, lines edited in place paired by similarity (at
// least kSimilarEnough), in order.
inline constexpr double kSimilarEnough = 0.5;
Alignment alignByContent(const LineContents& side1, const LineContents& side2);

// Lines paired by their keys (the identifying values, joined): each key of
// file 1 with the same key in file 2, wherever it stands, the n-th line of a
// repeated key with the n-th line of that key in the other file (lines
// without any identifying value share the empty key). Paired lines out of
// the other file's order count as moved.
Alignment alignByKey(const std::vector<QString>& keys1, const std::vector<QString>& keys2);

} // namespace duolex
