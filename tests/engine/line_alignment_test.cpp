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

    // A line with nothing in common is not paired with a removed one.
    Alignment replaced = alignByContent(contentsOf({"a|1|x", "b|2|y", "c|3|z"}),
                                        contentsOf({"a|1|x", "q|8|w", "c|3|z"}));
    EXPECT_EQ(replaced.lines, pairs({{0, 0}, {1, none}, {none, 1}, {2, 2}}));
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

    // Empty lines are lines like any other: two empty lines are equal.
    const Alignment empties = alignByContent(contentsOf({"", "", "a"}), contentsOf({"", "a"}));
    EXPECT_EQ(empties.removed, 1u);
    EXPECT_EQ(empties.added, 0u);
}

TEST(LineAlignmentTest, SimilarityCountsEqualCellsInTheSamePlace)
{
    const LineContents a = contentsOf({"1|Anna|5", "", "x||y"});
    const LineContents b = contentsOf({"1|Anna|6", "", "x|y"});
    EXPECT_DOUBLE_EQ(a.similarity(0, b, 0), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(a.similarity(1, b, 1), 1.0); // both empty
    EXPECT_DOUBLE_EQ(a.similarity(2, b, 2), 0.5); // y stands in another place
    EXPECT_EQ(a.fingerprint(1), 0u);
    EXPECT_NE(a.fingerprint(0), b.fingerprint(0));
    EXPECT_EQ(contentsOf({"1|Anna|5"}).fingerprint(0), a.fingerprint(0));
}

} // namespace
} // namespace duolex
