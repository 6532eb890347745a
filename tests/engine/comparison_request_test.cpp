/*
 * Checks the defaults of a new ComparisonRequest, how each side's sheet and range fall back to the
 * other side's when unset, and how the area option and the chosen sheets pick the comparison mode.
 */
#include "engine/comparison_request.h"

#include <gtest/gtest.h>

namespace duolex {
namespace {

TEST(ComparisonRequest, StartsAsTheAreaWindowOpensAndFallsBackToTheOtherSide)
{
    ComparisonRequest request;
    EXPECT_EQ(request.Mode, CompareMode::Range);
    EXPECT_EQ(request.Sheet1, -1);
    EXPECT_EQ(request.StartColumn, QStringLiteral("1"));
    EXPECT_TRUE(request.EndColumn.isEmpty());

    // A Sheet1 of -1 or 0 takes Sheet2, and an empty Range1 takes Range2; side 2 keeps its own
    // value in each case shown.
    request.Sheet2 = 2;
    EXPECT_EQ(request.effectiveSheet1(), 2);
    EXPECT_EQ(request.effectiveSheet2(), 2);
    request.Sheet1 = 0; // the blank entry falls back too
    EXPECT_EQ(request.effectiveSheet1(), 2);
    request.Sheet1 = 3;
    EXPECT_EQ(request.effectiveSheet1(), 3);
    EXPECT_EQ(request.effectiveSheet2(), 2);

    request.Range2 = QStringLiteral("$A$1:$C$3");
    EXPECT_EQ(request.effectiveRange1(), QStringLiteral("$A$1:$C$3"));
    EXPECT_EQ(request.effectiveRange2(), QStringLiteral("$A$1:$C$3"));
    request.Range1 = QStringLiteral("B2");
    EXPECT_EQ(request.effectiveRange1(), QStringLiteral("B2"));
    EXPECT_EQ(request.effectiveRange2(), QStringLiteral("$A$1:$C$3"));
}

TEST(ComparisonRequest, RangeWithoutAChosenSheetIsTheWholeWorkbook)
{
    // Range becomes the whole workbook only when neither sheet is chosen (-1 or 0); one chosen
    // sheet keeps Range, and Rows and Columns ignore the sheets.
    EXPECT_EQ(resolveCompareMode(AreaOption::Range, -1, -1), CompareMode::WholeWorkbook);
    EXPECT_EQ(resolveCompareMode(AreaOption::Range, 0, 0), CompareMode::WholeWorkbook);
    EXPECT_EQ(resolveCompareMode(AreaOption::Range, -1, 2), CompareMode::Range);
    EXPECT_EQ(resolveCompareMode(AreaOption::Rows, -1, -1), CompareMode::Rows);
    EXPECT_EQ(resolveCompareMode(AreaOption::Columns, 1, 1), CompareMode::Columns);
}

} // namespace
} // namespace duolex
