#include "engine/line_alignment.h"

#include "engine/cell_text.h"

#include <QHash>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace duolex {
namespace {

// Indices (into `values`) of a longest strictly increasing subsequence.
std::vector<std::size_t> longestIncreasing(const std::vector<std::uint32_t>& values)
{
    std::vector<std::size_t> tails;                       // index of the smallest tail of each length
    std::vector<std::size_t> previous(values.size(), SIZE_MAX);
    for (std::size_t k = 0; k < values.size(); ++k) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), values[k],
                                         [&](std::size_t index, std::uint32_t value) { return values[index] < value; });
        if (at != tails.begin())
            previous[k] = *(at - 1);
        if (at == tails.end())
            tails.push_back(k);
        else
            *at = k;
    }
    std::vector<std::size_t> chain(tails.size());
    std::size_t k = tails.empty() ? SIZE_MAX : tails.back();
    for (std::size_t n = chain.size(); n > 0; --n) {
        chain[n - 1] = k;
        k = previous[k];
    }
    return chain;
}

// Which lines of each side hold no value.
struct Emptiness {
    std::vector<char> empty1;
    std::vector<char> empty2;
};

// The lines in drawing order: file 1's order, each line only in file 2 just
// before the file-1 line whose in-order partner follows it in file 2; a
// moved pair is drawn at file 1's place and pulls nothing along. A line
// empty in its file and paired with none is not drawn.
void orderLines(Alignment& alignment, const std::vector<char>& inOrder1, const Emptiness& empty)
{
    const std::vector<std::uint32_t>& partners1 = alignment.partners1;
    const std::vector<std::uint32_t>& partners2 = alignment.partners2;
    std::vector<AlignedLine>& lines = alignment.lines;
    lines.clear();
    lines.reserve(partners1.size() + partners2.size());
    std::uint32_t next2 = 0; // the next line of file 2 that may be only there
    const auto addedBefore = [&](std::uint32_t end) {
        for (; next2 < end; ++next2)
            if (partners2[next2] == kNoLine && !empty.empty2[next2])
                lines.push_back({kNoLine, next2});
    };
    for (std::uint32_t i = 0; i < partners1.size(); ++i) {
        const std::uint32_t j = partners1[i];
        if (j != kNoLine && inOrder1[i])
            addedBefore(j);
        if (j != kNoLine || !empty.empty1[i])
            lines.push_back({i, j});
    }
    addedBefore(std::uint32_t(partners2.size()));
}

void countLines(Alignment& alignment, const std::vector<char>& inOrder1, const Emptiness& empty)
{
    for (std::uint32_t i = 0; i < alignment.partners1.size(); ++i) {
        if (alignment.partners1[i] == kNoLine)
            alignment.removed += !empty.empty1[i];
        else if (!inOrder1[i])
            ++alignment.moved;
    }
    for (std::uint32_t j = 0; j < alignment.partners2.size(); ++j)
        if (alignment.partners2[j] == kNoLine)
            alignment.added += !empty.empty2[j];
}

// Lines of each side, by their numbers.
struct Gap {
    std::vector<std::uint32_t> lines1;
    std::vector<std::uint32_t> lines2;
};

// The order-keeping pairing of the lines of `gap` at least cost: most cells
// saved, then most lines paired (pairing never costs more than leaving both
// lines alone), then the earliest pairs. The pairs as indices into the gap's
// lines. n * m table cells: for gaps within kGapPairingCells.
std::vector<AlignedLine> cheapestPairing(const LineContents& side1, const LineContents& side2, const Gap& gap)
{
    const std::size_t n = gap.lines1.size(), m = gap.lines2.size();
    // Score: cells saved, then pairs made (fewer than 2^22 within the budgets).
    constexpr std::uint64_t kPairWeight = std::uint64_t(1) << 22;
    const auto pairScore = [&](std::size_t i, std::size_t j) {
        const std::uint32_t a = gap.lines1[i], b = gap.lines2[j];
        const std::uint64_t saved =
            side1.fingerprint(a) == side2.fingerprint(b)
                ? 2 * std::uint64_t(side1.cellCount(a))
                : std::uint64_t(side1.cellCount(a)) + side2.cellCount(b) - side1.pairCost(a, side2, b);
        return saved * kPairWeight + 1;
    };
    std::vector<std::uint64_t> score((n + 1) * (m + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::uint64_t& { return score[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            at(i, j) = std::max({at(i + 1, j), at(i, j + 1), pairScore(i, j) + at(i + 1, j + 1)});
    std::vector<AlignedLine> pairs;
    std::size_t i = 0, j = 0;
    while (i < n && j < m) {
        if (at(i, j) == pairScore(i, j) + at(i + 1, j + 1)) {
            pairs.push_back({std::uint32_t(i++), std::uint32_t(j++)});
        } else if (at(i, j) == at(i + 1, j)) {
            ++i;
        } else {
            ++j;
        }
    }
    return pairs;
}

// The diff of the fingerprints: in-order pairs of equal lines.
class FingerprintDiff {
public:
    FingerprintDiff(const LineContents& side1, const LineContents& side2) : side1_(side1), side2_(side2) {}

    // Pairs (file 1 line, file 2 line), ascending in both.
    std::vector<AlignedLine> run();
    bool overBudget() const { return overBudget_; }

private:
    struct Region {
        std::uint32_t a0, a1, b0, b1;
    };
    bool same(std::uint32_t a, std::uint32_t b) const { return side1_.fingerprint(a) == side2_.fingerprint(b); }
    void exactDiff(const Region& region);
    void longestCommon(const Region& region);

    const LineContents& side1_;
    const LineContents& side2_;
    std::vector<AlignedLine> pairs_;
    bool overBudget_ = false;
};

std::vector<AlignedLine> FingerprintDiff::run()
{
    std::vector<Region> stack{{0, side1_.count(), 0, side2_.count()}};
    std::uint64_t work = 0;
    struct Occurrences {
        std::uint32_t count1 = 0, line1 = 0, count2 = 0;
    };
    std::unordered_map<std::uint64_t, Occurrences> occurrences;
    while (!stack.empty()) {
        Region r = stack.back();
        stack.pop_back();
        while (r.a0 < r.a1 && r.b0 < r.b1 && same(r.a0, r.b0))
            pairs_.push_back({r.a0++, r.b0++});
        while (r.a0 < r.a1 && r.b0 < r.b1 && same(r.a1 - 1, r.b1 - 1))
            pairs_.push_back({--r.a1, --r.b1});
        if (r.a0 == r.a1 || r.b0 == r.b1)
            continue;
        work += std::uint64_t(r.a1 - r.a0) + (r.b1 - r.b0);
        if (work > kAlignmentWork) {
            overBudget_ = true;
            continue; // left as one gap
        }
        // Anchors: lines that occur once in each side of the region.
        occurrences.clear();
        for (std::uint32_t a = r.a0; a < r.a1; ++a) {
            Occurrences& o = occurrences[side1_.fingerprint(a)];
            ++o.count1;
            o.line1 = a;
        }
        for (std::uint32_t b = r.b0; b < r.b1; ++b) {
            const auto it = occurrences.find(side2_.fingerprint(b));
            if (it != occurrences.end())
                ++it->second.count2;
        }
        std::vector<std::uint32_t> lines1, lines2;
        for (std::uint32_t b = r.b0; b < r.b1; ++b) {
            const auto it = occurrences.find(side2_.fingerprint(b));
            if (it != occurrences.end() && it->second.count1 == 1 && it->second.count2 == 1) {
                lines1.push_back(it->second.line1);
                lines2.push_back(b);
            }
        }
        if (lines1.empty()) {
            if (std::uint64_t(r.a1 - r.a0) * (r.b1 - r.b0) <= kExactDiffCells)
                exactDiff(r);
            continue; // else one gap
        }
        std::uint32_t a = r.a0, b = r.b0;
        for (const std::size_t k : longestIncreasing(lines1)) {
            pairs_.push_back({lines1[k], lines2[k]});
            stack.push_back({a, lines1[k], b, lines2[k]});
            a = lines1[k] + 1;
            b = lines2[k] + 1;
        }
        stack.push_back({a, r.a1, b, r.b1});
    }
    std::sort(pairs_.begin(), pairs_.end(),
              [](const AlignedLine& x, const AlignedLine& y) { return x.line1 < y.line1; });
    return std::move(pairs_);
}

// A small region without unique lines: its equal lines paired. Where
// lines repeat, which of them pair decides which are left over and where:
// they are chosen by the pairing of least cost over all the region's lines
// (so that a line left over stands beside the edited line it came from),
// and only its pairs of equal lines kept; the rest are left to the gaps.
void FingerprintDiff::exactDiff(const Region& r)
{
    std::unordered_set<std::uint64_t> fingerprints1;
    for (std::uint32_t a = r.a0; a < r.a1; ++a)
        fingerprints1.insert(side1_.fingerprint(a));
    bool anyEqual = false;
    for (std::uint32_t b = r.b0; b < r.b1 && !anyEqual; ++b)
        anyEqual = fingerprints1.count(side2_.fingerprint(b)) != 0;
    if (!anyEqual)
        return;
    if (std::uint64_t(r.a1 - r.a0) * (r.b1 - r.b0) > kGapPairingCells) {
        longestCommon(r);
        return;
    }
    Gap region;
    for (std::uint32_t a = r.a0; a < r.a1; ++a)
        region.lines1.push_back(a);
    for (std::uint32_t b = r.b0; b < r.b1; ++b)
        region.lines2.push_back(b);
    for (const AlignedLine& pair : cheapestPairing(side1_, side2_, region))
        if (same(r.a0 + pair.line1, r.b0 + pair.line2))
            pairs_.push_back({r.a0 + pair.line1, r.b0 + pair.line2});
}

// A longest common subsequence by the full table.
void FingerprintDiff::longestCommon(const Region& r)
{
    const std::size_t n = r.a1 - r.a0, m = r.b1 - r.b0;
    std::vector<std::uint32_t> table((n + 1) * (m + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return table[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            at(i, j) = same(std::uint32_t(r.a0 + i), std::uint32_t(r.b0 + j)) ? at(i + 1, j + 1) + 1
                                                                                : std::max(at(i + 1, j), at(i, j + 1));
    std::size_t i = 0, j = 0;
    while (i < n && j < m) {
        if (same(std::uint32_t(r.a0 + i), std::uint32_t(r.b0 + j))) {
            pairs_.push_back({std::uint32_t(r.a0 + i), std::uint32_t(r.b0 + j)});
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
}


class GapPairing {
public:
    GapPairing(const LineContents& side1, const LineContents& side2, Alignment& alignment)
        : side1_(side1), side2_(side2), alignment_(alignment)
    {
    }

    // Pairs the lines of `gap` in order at the least cost, never at more
    // than pairing them by position. Returns whether some lines were paired
    // by position where they differ too much to align (a gap beyond the budget).
    bool pair(const Gap& gap);

private:
    using Pairs = std::vector<AlignedLine>; // indices into the gap's lines
    std::uint64_t costOf(const Gap& gap, const Pairs& pairs) const;
    Pairs walked(const Gap& gap, bool& byPosition) const;

    const LineContents& side1_;
    const LineContents& side2_;
    Alignment& alignment_;
};

// What reporting the gap with these pairs costs: each pair's differing
// cells, and every value of a line left unpaired.
std::uint64_t GapPairing::costOf(const Gap& gap, const Pairs& pairs) const
{
    std::uint64_t cost = 0;
    for (const std::uint32_t line : gap.lines1)
        cost += side1_.cellCount(line);
    for (const std::uint32_t line : gap.lines2)
        cost += side2_.cellCount(line);
    for (const AlignedLine& pair : pairs) {
        const std::uint32_t a = gap.lines1[pair.line1], b = gap.lines2[pair.line2];
        cost -= side1_.cellCount(a) + side2_.cellCount(b);
        cost += side1_.pairCost(a, side2_, b);
    }
    return cost;
}

// A gap beyond the budget of the full pairing, paired walking both sides in
// order: a line similar to the other side's next line is paired with it;
// else, when a similar line stands within kGapLookahead lines on one side,
// the lines before it are only in their file; else the two next lines are
// paired by position.
GapPairing::Pairs GapPairing::walked(const Gap& gap, bool& byPosition) const
{
    const auto similar = [&](std::size_t i, std::size_t j) {
        return side1_.similarity(gap.lines1[i], side2_, gap.lines2[j]) >= kSimilarEnough;
    };
    Pairs pairs;
    std::size_t i = 0, j = 0;
    const std::size_t n = gap.lines1.size(), m = gap.lines2.size();
    while (i < n && j < m) {
        if (similar(i, j)) {
            pairs.push_back({std::uint32_t(i++), std::uint32_t(j++)});
            continue;
        }
        // The nearest similar line ahead on either side.
        std::size_t skip1 = 0, skip2 = 0;
        for (std::size_t d = 1; d <= kGapLookahead && !skip1 && !skip2; ++d) {
            if (j + d < m && similar(i, j + d))
                skip2 = d;
            else if (i + d < n && similar(i + d, j))
                skip1 = d;
        }
        if (skip2) {
            j += skip2; // lines only in file 2
        } else if (skip1) {
            i += skip1; // lines only in file 1
        } else {
            pairs.push_back({std::uint32_t(i++), std::uint32_t(j++)});
            byPosition = true;
        }
    }
    return pairs;
}

bool GapPairing::pair(const Gap& gap)
{
    const std::size_t n = gap.lines1.size(), m = gap.lines2.size();
    Pairs inPlace;
    for (std::uint32_t k = 0; k < std::min(n, m); ++k)
        inPlace.push_back({k, k});
    bool byPosition = false;
    Pairs pairs = std::uint64_t(n) * m <= kGapPairingCells ? cheapestPairing(side1_, side2_, gap) : walked(gap, byPosition);
    // Pairing in place wins ties, and wins where aligning would report more.
    if (pairs != inPlace) {
        const std::uint64_t inPlaceCost = costOf(gap, inPlace), cost = costOf(gap, pairs);
        if (inPlaceCost <= cost) {
            byPosition = byPosition || inPlaceCost < cost;
            pairs = std::move(inPlace);
        }
    }
    for (const AlignedLine& pair : pairs) {
        alignment_.partners1[gap.lines1[pair.line1]] = gap.lines2[pair.line2];
        alignment_.partners2[gap.lines2[pair.line2]] = gap.lines1[pair.line1];
    }
    return byPosition;
}

// What reporting every line with its partner (or alone) costs.
std::uint64_t totalCost(const LineContents& side1, const LineContents& side2,
                        const std::vector<std::uint32_t>& partners1, const std::vector<std::uint32_t>& partners2)
{
    std::uint64_t cost = 0;
    for (std::uint32_t i = 0; i < partners1.size(); ++i)
        cost += partners1[i] == kNoLine ? side1.cellCount(i) : side1.pairCost(i, side2, partners1[i]);
    for (std::uint32_t j = 0; j < partners2.size(); ++j)
        if (partners2[j] == kNoLine)
            cost += side2.cellCount(j);
    return cost;
}

Emptiness emptinessOf(const LineContents& side1, const LineContents& side2)
{
    Emptiness empty{std::vector<char>(side1.count()), std::vector<char>(side2.count())};
    for (std::uint32_t i = 0; i < side1.count(); ++i)
        empty.empty1[i] = side1.cellCount(i) == 0;
    for (std::uint32_t j = 0; j < side2.count(); ++j)
        empty.empty2[j] = side2.cellCount(j) == 0;
    return empty;
}

} // namespace

void LineContents::addCell(std::uint32_t position, const QString& text)
{
    if (!text.isEmpty())
        addCellHash(position, textHash(text));
}

void LineContents::reserve(std::size_t cells, std::uint32_t lines)
{
    positions_.reserve(cells);
    hashes_.reserve(cells);
    starts_.reserve(std::size_t(lines) + 1);
    fingerprints_.reserve(lines);
}

void LineContents::addCellHash(std::uint32_t position, std::uint64_t hash)
{
    positions_.push_back(position);
    hashes_.push_back(hash);
    building_ = mixedBits(building_ ^ mixedBits(hash + 0x9e3779b97f4a7c15ULL * (std::uint64_t(position) + 1)));
}

void LineContents::endLine()
{
    starts_.push_back(std::uint32_t(hashes_.size()));
    fingerprints_.push_back(building_);
    building_ = 0;
}

void LineContents::meeting(std::uint32_t line, const LineContents& other, std::uint32_t otherLine,
                           std::uint32_t& both, std::uint32_t& equal) const
{
    std::uint32_t a = starts_[line];
    const std::uint32_t aEnd = starts_[line + 1];
    std::uint32_t b = other.starts_[otherLine];
    const std::uint32_t bEnd = other.starts_[otherLine + 1];
    both = equal = 0;
    // Placeless cells stand in the order of their hashes, and meet their equals.
    while (a != aEnd && b != bEnd) {
        const bool before = placeless_ ? hashes_[a] < other.hashes_[b] : positions_[a] < other.positions_[b];
        const bool after = placeless_ ? other.hashes_[b] < hashes_[a] : other.positions_[b] < positions_[a];
        if (before) {
            ++a;
        } else if (after) {
            ++b;
        } else {
            ++both;
            equal += hashes_[a] == other.hashes_[b];
            ++a;
            ++b;
        }
    }
}

double LineContents::similarity(std::uint32_t line, const LineContents& other, std::uint32_t otherLine) const
{
    const std::uint32_t larger = std::max(cellCount(line), other.cellCount(otherLine));
    if (larger == 0)
        return 1.0;
    std::uint32_t both, equal;
    meeting(line, other, otherLine, both, equal);
    return double(equal) / double(larger);
}

std::uint32_t LineContents::pairCost(std::uint32_t line, const LineContents& other, std::uint32_t otherLine) const
{
    std::uint32_t both, equal;
    meeting(line, other, otherLine, both, equal);
    const std::uint32_t a = cellCount(line), b = other.cellCount(otherLine);
    if (placeless_)
        return std::max(a, b) - equal;
    return a + b - both - equal;
}

Alignment alignByContent(const LineContents& side1, const LineContents& side2)
{
    Alignment alignment;
    alignment.partners1.assign(side1.count(), kNoLine);
    alignment.partners2.assign(side2.count(), kNoLine);
    FingerprintDiff diff(side1, side2);
    const std::vector<AlignedLine> matches = diff.run();
    alignment.byPosition = diff.overBudget();
    std::vector<char> inOrder1(side1.count(), 0);
    for (const AlignedLine& match : matches) {
        alignment.partners1[match.line1] = match.line2;
        alignment.partners2[match.line2] = match.line1;
        inOrder1[match.line1] = 1;
    }

    // The gap of each unpaired line: the number of in-order pairs before it.
    const auto gapsOf = [&](const std::vector<std::uint32_t>& partners) {
        std::vector<std::uint32_t> gaps(partners.size());
        std::uint32_t gap = 0;
        for (std::size_t k = 0; k < partners.size(); ++k) {
            if (partners[k] != kNoLine)
                ++gap;
            gaps[k] = gap;
        }
        return gaps;
    };
    const std::vector<std::uint32_t> gaps1 = gapsOf(alignment.partners1);
    const std::vector<std::uint32_t> gaps2 = gapsOf(alignment.partners2);

    // Moved: a line with values equal to an unpaired line of another gap.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> unpaired2;
    for (std::uint32_t j = side2.count(); j-- > 0;)
        if (alignment.partners2[j] == kNoLine && side2.cellCount(j) != 0)
            unpaired2[side2.fingerprint(j)].push_back(j); // last first: taken from the back
    if (!unpaired2.empty()) {
        for (std::uint32_t i = 0; i < side1.count(); ++i) {
            if (alignment.partners1[i] != kNoLine || side1.cellCount(i) == 0)
                continue;
            const auto it = unpaired2.find(side1.fingerprint(i));
            if (it == unpaired2.end())
                continue;
            std::vector<std::uint32_t>& candidates = it->second;
            // Lines of the same gap are left to the pairing in the gap.
            const auto other = std::find_if(candidates.rbegin(), candidates.rend(),
                                            [&](std::uint32_t j) { return gaps2[j] != gaps1[i]; });
            if (other == candidates.rend())
                continue;
            const std::uint32_t j = *other;
            candidates.erase(std::next(other).base());
            alignment.partners1[i] = j;
            alignment.partners2[j] = i;
        }
    }

    // The lines of each gap, paired in order.
    GapPairing pairing(side1, side2, alignment);
    Gap gap;
    std::size_t i = 0, j = 0;
    for (std::size_t m = 0; m <= matches.size(); ++m) {
        const std::size_t end1 = m < matches.size() ? matches[m].line1 : side1.count();
        const std::size_t end2 = m < matches.size() ? matches[m].line2 : side2.count();
        gap.lines1.clear();
        gap.lines2.clear();
        for (; i < end1; ++i)
            if (alignment.partners1[i] == kNoLine)
                gap.lines1.push_back(std::uint32_t(i));
        for (; j < end2; ++j)
            if (alignment.partners2[j] == kNoLine)
                gap.lines2.push_back(std::uint32_t(j));
        i = end1 + 1;
        j = end2 + 1;
        if (gap.lines1.empty() || gap.lines2.empty())
            continue;
        if (pairing.pair(gap))
            alignment.byPosition = true;
        for (const std::uint32_t line : gap.lines1)
            if (alignment.partners1[line] != kNoLine)
                inOrder1[line] = 1;
    }

    // Every line by position, where that reports no more.
    std::vector<std::uint32_t> inPlace1(side1.count(), kNoLine), inPlace2(side2.count(), kNoLine);
    for (std::uint32_t k = 0; k < std::min(side1.count(), side2.count()); ++k)
        inPlace1[k] = inPlace2[k] = k;
    if (alignment.partners1 != inPlace1) {
        const std::uint64_t aligned = totalCost(side1, side2, alignment.partners1, alignment.partners2);
        const std::uint64_t inPlace = totalCost(side1, side2, inPlace1, inPlace2);
        if (inPlace <= aligned) {
            alignment.byPosition = alignment.byPosition || inPlace < aligned;
            alignment.partners1 = std::move(inPlace1);
            alignment.partners2 = std::move(inPlace2);
            std::fill(inOrder1.begin(), inOrder1.end(), 0);
            for (std::uint32_t k = 0; k < std::min(side1.count(), side2.count()); ++k)
                inOrder1[k] = 1;
        }
    }
    const Emptiness empty = emptinessOf(side1, side2);
    countLines(alignment, inOrder1, empty);
    orderLines(alignment, inOrder1, empty);
    return alignment;
}

Alignment alignByKey(const std::vector<QString>& keys1, const std::vector<QString>& keys2,
                     const std::vector<bool>& empty1, const std::vector<bool>& empty2)
{
    Alignment alignment;
    alignment.partners1.assign(keys1.size(), kNoLine);
    alignment.partners2.assign(keys2.size(), kNoLine);
    // File 2's lines of each key, in order; the n-th occurrences pair.
    QHash<QString, std::vector<std::uint32_t>> lines2;
    for (std::uint32_t j = std::uint32_t(keys2.size()); j-- > 0;)
        lines2[keys2[j]].push_back(j); // last first: taken from the back
    std::vector<std::uint32_t> paired1, pairedTo;
    for (std::uint32_t i = 0; i < keys1.size(); ++i) {
        const auto it = lines2.find(keys1[i]);
        if (it == lines2.end() || it->empty())
            continue;
        const std::uint32_t j = it->back();
        it->pop_back();
        alignment.partners1[i] = j;
        alignment.partners2[j] = i;
        paired1.push_back(i);
        pairedTo.push_back(j);
    }
    // The most pairs that keep their order stay; the others moved.
    std::vector<char> inOrder1(keys1.size(), 0);
    for (const std::size_t k : longestIncreasing(pairedTo))
        inOrder1[paired1[k]] = 1;
    Emptiness empty{std::vector<char>(keys1.size(), 0), std::vector<char>(keys2.size(), 0)};
    for (std::size_t i = 0; i < empty1.size() && i < keys1.size(); ++i)
        empty.empty1[i] = empty1[i];
    for (std::size_t j = 0; j < empty2.size() && j < keys2.size(); ++j)
        empty.empty2[j] = empty2[j];
    countLines(alignment, inOrder1, empty);
    orderLines(alignment, inOrder1, empty);
    return alignment;
}

} // namespace duolex
