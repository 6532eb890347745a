#include "engine/line_alignment.h"

#include <QHash>
#include <algorithm>
#include <unordered_map>

namespace duolex {
namespace {

std::uint64_t mixed(std::uint64_t value)
{
    // A 64-bit finaliser: spreads every input bit over the whole result.
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return value;
}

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

// The lines in drawing order: file 1's order, each line only in file 2 just
// before the file-1 line whose in-order partner follows it in file 2; a
// moved pair is drawn at file 1's place and pulls nothing along.
void orderLines(Alignment& alignment, const std::vector<char>& inOrder1)
{
    const std::vector<std::uint32_t>& partners1 = alignment.partners1;
    const std::vector<std::uint32_t>& partners2 = alignment.partners2;
    std::vector<AlignedLine>& lines = alignment.lines;
    lines.clear();
    lines.reserve(partners1.size() + partners2.size());
    std::uint32_t next2 = 0; // the next line of file 2 that may be only there
    const auto addedBefore = [&](std::uint32_t end) {
        for (; next2 < end; ++next2)
            if (partners2[next2] == kNoLine)
                lines.push_back({kNoLine, next2});
    };
    for (std::uint32_t i = 0; i < partners1.size(); ++i) {
        const std::uint32_t j = partners1[i];
        if (j != kNoLine && inOrder1[i])
            addedBefore(j);
        lines.push_back({i, j});
    }
    addedBefore(std::uint32_t(partners2.size()));
}

void countLines(Alignment& alignment, const std::vector<char>& inOrder1)
{
    for (std::uint32_t i = 0; i < alignment.partners1.size(); ++i) {
        if (alignment.partners1[i] == kNoLine)
            ++alignment.removed;
        else if (!inOrder1[i])
            ++alignment.moved;
    }
    for (const std::uint32_t i : alignment.partners2)
        if (i == kNoLine)
            ++alignment.added;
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

// A longest common subsequence by the full table, for small regions.
void FingerprintDiff::exactDiff(const Region& r)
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

// Pairs the lines of one gap that were edited in place: the order-keeping
// pairing of most total similarity, each pair at least kSimilarEnough.
// Returns false (nothing paired) when the gap is beyond the budget.
bool pairBySimilarity(const std::vector<std::uint32_t>& gap1, const std::vector<std::uint32_t>& gap2,
                      const LineContents& side1, const LineContents& side2, Alignment& alignment)
{
    const std::size_t n = gap1.size(), m = gap2.size();
    if (std::uint64_t(n) * m > kGapPairingCells)
        return false;
    std::vector<double> score((n + 1) * (m + 1), 0.0);
    std::vector<double> similar(n * m, 0.0);
    const auto at = [&](std::size_t i, std::size_t j) -> double& { return score[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            double best = std::max(at(i + 1, j), at(i, j + 1));
            const double s = side1.similarity(gap1[i], side2, gap2[j]);
            similar[i * m + j] = s;
            if (s >= kSimilarEnough)
                best = std::max(best, s + at(i + 1, j + 1));
            at(i, j) = best;
        }
    }
    std::size_t i = 0, j = 0;
    while (i < n && j < m) {
        const double s = similar[i * m + j];
        if (s >= kSimilarEnough && at(i, j) == s + at(i + 1, j + 1)) {
            alignment.partners1[gap1[i]] = gap2[j];
            alignment.partners2[gap2[j]] = gap1[i];
            ++i;
            ++j;
        } else if (at(i, j) == at(i + 1, j)) {
            ++i;
        } else {
            ++j;
        }
    }
    return true;
}

// Pairs the lines of a gap beyond the budget of the full pairing: walking
// both sides in order, a line similar to the other side's next line is paired
// with it; else, when a similar line stands within kGapLookahead lines on one
// side, the lines before it are only in their file; else the two next lines
// are paired by position. Returns whether any pair was made by position.
bool pairAlongGap(const std::vector<std::uint32_t>& gap1, const std::vector<std::uint32_t>& gap2,
                  const LineContents& side1, const LineContents& side2, Alignment& alignment)
{
    const auto similar = [&](std::size_t i, std::size_t j) {
        return side1.similarity(gap1[i], side2, gap2[j]) >= kSimilarEnough;
    };
    const auto pair = [&](std::size_t i, std::size_t j) {
        alignment.partners1[gap1[i]] = gap2[j];
        alignment.partners2[gap2[j]] = gap1[i];
    };
    bool byPosition = false;
    std::size_t i = 0, j = 0;
    while (i < gap1.size() && j < gap2.size()) {
        if (similar(i, j)) {
            pair(i++, j++);
            continue;
        }
        // The nearest similar line ahead on either side.
        std::size_t skip1 = 0, skip2 = 0;
        for (std::size_t d = 1; d <= kGapLookahead && !skip1 && !skip2; ++d) {
            if (j + d < gap2.size() && similar(i, j + d))
                skip2 = d;
            else if (i + d < gap1.size() && similar(i + d, j))
                skip1 = d;
        }
        if (skip2) {
            j += skip2; // lines only in file 2
        } else if (skip1) {
            i += skip1; // lines only in file 1
        } else {
            pair(i++, j++);
            byPosition = true;
        }
    }
    return byPosition;
}

} // namespace

void LineContents::addCell(std::uint32_t position, const QString& text)
{
    if (!text.isEmpty())
        addCellHash(position, hashOf(text));
}

std::uint64_t LineContents::hashOf(const QString& text)
{
    return mixed(std::uint64_t(qHash(text, 0x5eedf00dU)));
}

void LineContents::addCellHash(std::uint32_t position, std::uint64_t hash)
{
    cells_.push_back({position, hash});
    building_ = mixed(building_ ^ mixed(hash + 0x9e3779b97f4a7c15ULL * (std::uint64_t(position) + 1)));
}

void LineContents::endLine()
{
    starts_.push_back(std::uint32_t(cells_.size()));
    fingerprints_.push_back(building_);
    building_ = 0;
}

double LineContents::similarity(std::uint32_t line, const LineContents& other, std::uint32_t otherLine) const
{
    const Cell* a = cells_.data() + starts_[line];
    const Cell* aEnd = cells_.data() + starts_[line + 1];
    const Cell* b = other.cells_.data() + other.starts_[otherLine];
    const Cell* bEnd = other.cells_.data() + other.starts_[otherLine + 1];
    const std::size_t larger = std::max(aEnd - a, bEnd - b);
    if (larger == 0)
        return 1.0;
    std::size_t equal = 0;
    while (a != aEnd && b != bEnd) {
        if (a->position < b->position) {
            ++a;
        } else if (b->position < a->position) {
            ++b;
        } else {
            equal += a->hash == b->hash;
            ++a;
            ++b;
        }
    }
    return double(equal) / double(larger);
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
        if (alignment.partners2[j] == kNoLine && side2.fingerprint(j) != 0)
            unpaired2[side2.fingerprint(j)].push_back(j); // last first: taken from the back
    if (!unpaired2.empty()) {
        for (std::uint32_t i = 0; i < side1.count(); ++i) {
            if (alignment.partners1[i] != kNoLine || side1.fingerprint(i) == 0)
                continue;
            const auto it = unpaired2.find(side1.fingerprint(i));
            if (it == unpaired2.end())
                continue;
            std::vector<std::uint32_t>& candidates = it->second;
            // Lines of the same gap are left to the pairing in place.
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

    // Lines edited in place, gap by gap.
    std::vector<std::uint32_t> gap1, gap2;
    std::size_t i = 0, j = 0;
    for (std::size_t m = 0; m <= matches.size(); ++m) {
        const std::size_t end1 = m < matches.size() ? matches[m].line1 : side1.count();
        const std::size_t end2 = m < matches.size() ? matches[m].line2 : side2.count();
        gap1.clear();
        gap2.clear();
        for (; i < end1; ++i)
            if (alignment.partners1[i] == kNoLine)
                gap1.push_back(std::uint32_t(i));
        for (; j < end2; ++j)
            if (alignment.partners2[j] == kNoLine)
                gap2.push_back(std::uint32_t(j));
        i = end1 + 1;
        j = end2 + 1;
        if (gap1.empty() || gap2.empty())
            continue;
        if (!pairBySimilarity(gap1, gap2, side1, side2, alignment) &&
            pairAlongGap(gap1, gap2, side1, side2, alignment))
            alignment.byPosition = true;
        for (const std::uint32_t line : gap1)
            if (alignment.partners1[line] != kNoLine)
                inOrder1[line] = 1;
    }
    countLines(alignment, inOrder1);
    orderLines(alignment, inOrder1);
    return alignment;
}

Alignment alignByKey(const std::vector<QString>& keys1, const std::vector<QString>& keys2)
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
    countLines(alignment, inOrder1);
    orderLines(alignment, inOrder1);
    return alignment;
}

} // namespace duolex
