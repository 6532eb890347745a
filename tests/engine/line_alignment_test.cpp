// The alignment of rows (or columns) on its own: lines given as their cells'
// texts, one text per position.
#include "engine/line_alignment.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace duolex {
namespace {

// Each line is a string of cells separated by "|" ("1|Anna|5"); "" is an empty line.
LineContents contentsOf(const QStringList& lines)
{
    LineContents contents;
    for (const QString& line : lines) {
        const QStringList cells = line.split(QLatin1Char('|'));
        for (int k = 0; k < cells.size(); ++k)
            contents.addCell(std::uint32_t(k), cells[k]);
        contents.endLine();
    }
    return contents;
}

constexpr std::uint32_t none = kNoLine;

// The pairs as (line of file 1, line of file 2), in drawing order.
std::vector<AlignedLine> pairs(std::initializer_list<AlignedLine> lines) { return lines; }

TEST(LineAlignmentTest, ContentDiffFindsInsertedDeletedEditedAndMovedLines)
{
    // Same lines: paired in place, nothing found.
    const QStringList same{"a|1", "b|2", "c|3"};
    Alignment equal = alignByContent(contentsOf(same), contentsOf(same));
    EXPECT_EQ(equal.lines, pairs({{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(equal.added + equal.removed + equal.moved, 0u);
    EXPECT_FALSE(equal.byPosition);

    // One line inserted near the top: the lines below keep their partners.
    Alignment inserted = alignByContent(contentsOf({"h", "a|1", "b|2", "c|3"}),
                                        contentsOf({"h", "new|9", "a|1", "b|2", "c|3"}));
    EXPECT_EQ(inserted.lines, pairs({{0, 0}, {none, 1}, {1, 2}, {2, 3}, {3, 4}}));
    EXPECT_EQ(inserted.added, 1u);
    EXPECT_EQ(inserted.removed, 0u);

    // Deleted, edited in place (2 of 3 cells equal) and moved at once: the
    // removed line comes before the added one in a gap, an edited line is
    // one pair, a moved one is drawn at file 1's place.
    Alignment mixed = alignByContent(
        contentsOf({"ID|Name|Qty", "1|Anna|5", "2|Bob|7", "3|Carla|9", "4|Dan|11", "5|Eve|13", "7|Gus|17", "8|Hana|19"}),
        contentsOf({"ID|Name|Qty", "1|Anna|5", "10|Zoe|1", "2|Bob|7", "3|Carla|9", "5|Eve|14", "8|Hana|19", "7|Gus|17"}));
    EXPECT_EQ(mixed.added, 1u);
    EXPECT_EQ(mixed.removed, 1u);
    EXPECT_EQ(mixed.moved, 1u);
    EXPECT_EQ(mixed.partners1[4], none); // Dan removed
    EXPECT_EQ(mixed.partners2[2], none); // Zoe added
    EXPECT_EQ(mixed.partners1[5], 5u);   // Eve edited in place
    EXPECT_EQ(mixed.partners1[6], 7u);   // Gus moved below Hana
    EXPECT_EQ(mixed.partners1[7], 6u);
    EXPECT_EQ(mixed.lines.size(), 9u);
    EXPECT_EQ(mixed.lines[2], (AlignedLine{none, 2})); // Zoe before Bob, as in file 2

    // A line replaced by one with nothing in common: its three cells
    // reported as different cost less than six missing values.
    Alignment replaced = alignByContent(contentsOf({"a|1|x", "b|2|y", "c|3|z"}),
                                        contentsOf({"a|1|x", "q|8|w", "c|3|z"}));
    EXPECT_EQ(replaced.lines, pairs({{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(replaced.added + replaced.removed, 0u);
}

TEST(LineAlignmentTest, LinesEmptyInOneFileAreNeverAddedOrRemoved)
{
    // File 2 has one more line: file 1's block ends in an empty line, which
    // is no removed line; the inserted line is wider than the table.
    QStringList table1, table2;
    for (int k = 0; k < 10; ++k)
        table1 << QStringLiteral("k%1|%1|%2").arg(k).arg(2 * k);
    table2 = table1;
    table2.insert(5, QStringLiteral("new|1|2|note|extra"));
    table1 << QString();
    const Alignment inserted = alignByContent(contentsOf(table1), contentsOf(table2));
    EXPECT_EQ(inserted.added, 1u);
    EXPECT_EQ(inserted.removed, 0u);
    EXPECT_EQ(inserted.lines.size(), 11u); // the empty line is not drawn
    EXPECT_EQ(inserted.lines[5], (AlignedLine{none, 5}));
    EXPECT_EQ(inserted.lines.back(), (AlignedLine{9, 10}));

    // An empty line opposite a line of the other file pairs with it.
    const Alignment opposite = alignByContent(contentsOf({"a|1", "", "c|3"}), contentsOf({"a|1", "x|9", "c|3"}));
    EXPECT_EQ(opposite.lines, pairs({{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(opposite.added + opposite.removed, 0u);

    // Lines without a partner that hold nothing are left out, not counted.
    const Alignment empties = alignByContent(contentsOf({"", "", "a"}), contentsOf({"", "a"}));
    EXPECT_EQ(empties.removed, 0u);
    EXPECT_EQ(empties.added, 0u);
    EXPECT_EQ(empties.lines, pairs({{0, 0}, {2, 1}}));

    // Keys: the same, for lines of one file with nothing in them.
    const Alignment keyed = alignByKey({"1", "2", ""}, {"1", "x", "2"}, {false, false, true}, {false, false, false});
    EXPECT_EQ(keyed.added, 1u);
    EXPECT_EQ(keyed.removed, 0u);
    EXPECT_EQ(keyed.lines, pairs({{0, 0}, {none, 1}, {1, 2}}));
}

TEST(LineAlignmentTest, EditsInPlaceArePairedInPlaceHoweverManyCellsChanged)
{
    // One-line gaps: a line of one or two values, one of them edited.
    for (const auto& [before, after] : {std::pair{"x", "y"}, std::pair{"|x", "|y"}, std::pair{"x|1", "y|1"},
                                        std::pair{"x|", "y|2"}}) {
        const Alignment edited = alignByContent(contentsOf({"h|h|h", before, "t|t|t"}),
                                                contentsOf({"h|h|h", after, "t|t|t"}));
        EXPECT_EQ(edited.lines, pairs({{0, 0}, {1, 1}, {2, 2}})) << before << " " << after;
    }

    // A thousand lines of ten cells, one cell in ten edited, some lines with
    // more than half their cells edited: every line stays with its partner.
    QStringList lines1, lines2;
    int index = 0;
    for (int k = 0; k < 1000; ++k) {
        QStringList cells1, cells2;
        for (int c = 0; c < 10; ++c, ++index) {
            cells1 << QStringLiteral("%1-%2").arg(k).arg(c);
            const bool edited = index % 10 == 5 || (k % 97 == 3 && c < 6);
            cells2 << (edited ? QStringLiteral("edited %1").arg(index) : cells1.back());
        }
        lines1 << cells1.join(QLatin1Char('|'));
        lines2 << cells2.join(QLatin1Char('|'));
    }
    const Alignment scale = alignByContent(contentsOf(lines1), contentsOf(lines2));
    ASSERT_EQ(scale.lines.size(), 1000u);
    for (std::uint32_t k = 0; k < 1000; ++k)
        EXPECT_EQ(scale.lines[k], (AlignedLine{k, k}));
    EXPECT_EQ(scale.added + scale.removed + scale.moved, 0u);
}

// The cells reported for two tables drawn with these lines: each differing
// or missing value of a pair, and every value of a line only in one file.
std::size_t reportedCells(const QStringList& lines1, const QStringList& lines2, const Alignment& alignment)
{
    const auto cells = [](const QStringList& lines, std::uint32_t line) {
        return line == kNoLine ? QStringList() : lines[int(line)].split(QLatin1Char('|'));
    };
    std::size_t reported = 0;
    for (const AlignedLine& line : alignment.lines) {
        const QStringList a = cells(lines1, line.line1), b = cells(lines2, line.line2);
        for (qsizetype k = 0; k < std::max(a.size(), b.size()); ++k) {
            const QString x = k < a.size() ? a[k] : QString(), y = k < b.size() ? b[k] : QString();
            reported += x != y;
        }
    }
    return reported;
}

TEST(LineAlignmentTest, NeverReportsMoreThanPairingByPositionAndCountsWhatItDraws)
{
    // Random tables of few distinct values (so that lines often look alike),
    // edited by inserting, deleting, moving and editing lines.
    std::uint32_t state = 12345;
    const auto random = [&](std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    for (int round = 0; round < 400; ++round) {
        const auto line = [&] {
            QStringList cells;
            const std::uint32_t width = random(5);
            for (std::uint32_t c = 0; c < width; ++c)
                cells << (random(4) == 0 ? QString() : QString::number(random(3)));
            return cells.join(QLatin1Char('|'));
        };
        QStringList lines1;
        for (std::uint32_t k = random(12) + 1; k > 0; --k)
            lines1 << line();
        QStringList lines2 = lines1;
        for (std::uint32_t edits = random(4) + 1; edits > 0; --edits) {
            const int at = int(random(std::uint32_t(lines2.size()) + 1));
            switch (random(4)) {
            case 0: lines2.insert(at, line()); break;
            case 1: if (at < lines2.size()) lines2.removeAt(at); break;
            case 2: if (at < lines2.size()) lines2.move(at, int(random(std::uint32_t(lines2.size())))); break;
            default: if (at < lines2.size()) lines2[at] = line(); break;
            }
        }
        // Both sides as one block: the shorter padded with empty lines.
        while (lines1.size() < lines2.size())
            lines1 << QString();
        while (lines2.size() < lines1.size())
            lines2 << QString();
        const Alignment alignment = alignByContent(contentsOf(lines1), contentsOf(lines2));
        Alignment inPlace;
        for (std::uint32_t k = 0; k < lines1.size(); ++k)
            inPlace.lines.push_back({k, k});
        const std::string context = (lines1.join(QLatin1Char('/')) + QStringLiteral(" : ") +
                                     lines2.join(QLatin1Char('/'))).toStdString();
        EXPECT_LE(reportedCells(lines1, lines2, alignment), reportedCells(lines1, lines2, inPlace)) << context;

        // Every line with a value drawn once; the counts are those drawn.
        std::vector<int> drawn1(lines1.size()), drawn2(lines2.size());
        std::uint32_t added = 0, removed = 0;
        for (const AlignedLine& drawn : alignment.lines) {
            if (drawn.line1 != kNoLine)
                ++drawn1[drawn.line1];
            if (drawn.line2 != kNoLine)
                ++drawn2[drawn.line2];
            added += drawn.line1 == kNoLine;
            removed += drawn.line2 == kNoLine;
            if (drawn.line1 == kNoLine)
                EXPECT_FALSE(lines2[int(drawn.line2)].remove(QLatin1Char('|')).isEmpty()) << context;
            if (drawn.line2 == kNoLine)
                EXPECT_FALSE(lines1[int(drawn.line1)].remove(QLatin1Char('|')).isEmpty()) << context;
        }
        EXPECT_EQ(added, alignment.added) << context;
        EXPECT_EQ(removed, alignment.removed) << context;
        for (qsizetype k = 0; k < lines1.size(); ++k)
            EXPECT_EQ(drawn1[k], lines1[k].remove(QLatin1Char('|')).isEmpty() ? drawn1[k] : 1) << context;
        for (qsizetype k = 0; k < lines2.size(); ++k)
            EXPECT_EQ(drawn2[k], lines2[k].remove(QLatin1Char('|')).isEmpty() ? drawn2[k] : 1) << context;
    }
}

TEST(LineAlignmentTest, KeysPairRecordsWhereverTheyStandAndRepeatedKeysInOrder)
{
    // Keys moved, one removed, one added; a repeated key pairs in order.
    const std::vector<QString> keys1{"h", "1", "2", "3", "4", "x", "x"};
    const std::vector<QString> keys2{"h", "3", "1", "2", "x", "5", "x"};
    const Alignment alignment = alignByKey(keys1, keys2);
    EXPECT_EQ(alignment.partners1, (std::vector<std::uint32_t>{0, 2, 3, 1, none, 4, 6}));
    EXPECT_EQ(alignment.removed, 1u); // 4
    EXPECT_EQ(alignment.added, 1u);   // 5
    EXPECT_EQ(alignment.moved, 1u);   // 3, before 1 and 2 in file 2
    // Every line once, the added one before the in-order partner that follows it in file 2.
    EXPECT_EQ(alignment.lines,
              pairs({{0, 0}, {1, 2}, {2, 3}, {3, 1}, {4, none}, {5, 4}, {none, 5}, {6, 6}}));
}

TEST(LineAlignmentTest, AdversarialInputsStayWithinTheBudgetAndFallBackToPositions)
{
    // Every line different: one gap too large to pair by similarity, paired by position.
    QStringList all1, all2;
    for (int k = 0; k < 3000; ++k) {
        all1 << QStringLiteral("a%1|%1").arg(k);
        all2 << QStringLiteral("b%1|x%1").arg(k);
    }
    const Alignment different = alignByContent(contentsOf(all1), contentsOf(all2));
    EXPECT_TRUE(different.byPosition);
    ASSERT_EQ(different.lines.size(), 3000u);
    for (std::uint32_t k = 0; k < 3000; ++k)
        EXPECT_EQ(different.lines[k], (AlignedLine{k, k}));

    // Every line edited, and a few inserted: one gap beyond the full
    // pairing, paired walking along it, the inserted lines found.
    QStringList edited1, edited2;
    for (int k = 0; k < 1000; ++k) {
        edited1 << QStringLiteral("%1|name %1|%1").arg(k);
        edited2 << QStringLiteral("%1|name %1|%2").arg(k).arg(k + 1);
        if (k % 300 == 100)
            edited2 << QStringLiteral("new %1|x|y").arg(k);
    }
    const Alignment walked = alignByContent(contentsOf(edited1), contentsOf(edited2));
    EXPECT_FALSE(walked.byPosition);
    EXPECT_EQ(walked.added, 3u);
    EXPECT_EQ(walked.removed, 0u);
    EXPECT_EQ(walked.partners1[999], 1002u);

    // Thousands of equal lines with a few inserted among them: no unique
    // lines to anchor on, aligned by the exact diff, every line paired once.
    QStringList dup1, dup2;
    for (int k = 0; k < 1500; ++k) {
        dup1 << QStringLiteral("same|1");
        dup2 << QStringLiteral("same|1");
        if (k % 500 == 250)
            dup2 << QStringLiteral("other|2");
    }
    const Alignment duplicates = alignByContent(contentsOf(dup1), contentsOf(dup2));
    EXPECT_EQ(duplicates.added, 3u);
    EXPECT_EQ(duplicates.removed, 0u);
    EXPECT_EQ(duplicates.lines.size(), 1503u);
}

TEST(LineAlignmentTest, SimilarityAndCostCountCellsInTheSamePlace)
{
    const LineContents a = contentsOf({"1|Anna|5", "", "x||y"});
    const LineContents b = contentsOf({"1|Anna|6", "", "x|y"});
    EXPECT_DOUBLE_EQ(a.similarity(0, b, 0), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(a.similarity(1, b, 1), 1.0); // both empty
    EXPECT_DOUBLE_EQ(a.similarity(2, b, 2), 0.5); // y stands in another place
    // Pairing reports the cells that differ or stand in one line only.
    EXPECT_EQ(a.pairCost(0, b, 0), 1u);
    EXPECT_EQ(a.pairCost(1, b, 1), 0u);
    EXPECT_EQ(a.pairCost(2, b, 2), 2u);
    EXPECT_EQ(a.fingerprint(1), 0u);
    EXPECT_NE(a.fingerprint(0), b.fingerprint(0));
    EXPECT_EQ(contentsOf({"1|Anna|5"}).fingerprint(0), a.fingerprint(0));
}

} // namespace
} // namespace duolex
