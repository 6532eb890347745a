/*
 * Tests how A1-style addresses are read into areas and written back. parseRangeAddress turns text
 * into a list of areas within a grid, or refuses it. parseAddressCorners keeps which parts carried
 * a "$". parseCellPosition takes the bare references the readers use. areaAddress writes an area
 * back as an absolute address. The areas are compared as {first row, first column, last row, last
 * column}, as "B3" becoming {3, 2, 3, 2} shows.
 */
#include "spreadsheet/range_address.h"

#include <gtest/gtest.h>

namespace duolex {
namespace {

// The grid as rows then columns: 1,048,576 rows and 16,384 columns, so the last cell is
// XFD1048576.
constexpr SheetLimits kGrid{1048576, 16384};

// A refused address comes back as an empty list, which no accepted address yields; the refusal
// test checks has_value directly instead.
std::vector<RangeArea> parse(const char* text)
{
    auto areas = parseRangeAddress(QString::fromLatin1(text), kGrid);
    return areas ? *areas : std::vector<RangeArea>{};
}

TEST(RangeAddress, ReadsEveryFormOfA1Notation)
{
    EXPECT_EQ(parse("B3"), (std::vector<RangeArea>{{3, 2, 3, 2}}));
    EXPECT_EQ(parse("$A$1:$F$20"), (std::vector<RangeArea>{{1, 1, 20, 6}}));
    EXPECT_EQ(parse("a1:f20"), (std::vector<RangeArea>{{1, 1, 20, 6}}));
    // Corners given the wrong way round are put in order, so F20:A1 gives the same area as A1:F20.
    EXPECT_EQ(parse("F20:A1"), (std::vector<RangeArea>{{1, 1, 20, 6}}));
    EXPECT_EQ(parse("$A$1:F$20"), (std::vector<RangeArea>{{1, 1, 20, 6}}));
    // A column-only range runs from row 1 to the grid's last row, 1048576.
    EXPECT_EQ(parse("$A:$F"), (std::vector<RangeArea>{{1, 1, 1048576, 6}}));
    EXPECT_EQ(parse("C:C"), (std::vector<RangeArea>{{1, 3, 1048576, 3}}));
    // A row-only range runs across every column of the grid, up to 16384.
    EXPECT_EQ(parse("$1:$20"), (std::vector<RangeArea>{{1, 1, 20, 16384}}));
    EXPECT_EQ(parse("$B$2:$D$5,$F$7"), (std::vector<RangeArea>{{2, 2, 5, 4}, {7, 6, 7, 6}}));
    // Spaces around the address are ignored, and the grid's very last cell is still inside it.
    EXPECT_EQ(parse(" $XFD$1048576 "), (std::vector<RangeArea>{{1048576, 16384, 1048576, 16384}}));
}

TEST(RangeAddress, RefusesWhatIsNotAnAddress)
{
    // XFE is one column past 16384 and A1048577 is one row past the grid; sheet-qualified names
    // and extra colons or commas are refused too.
    for (const char* text : {"", "A", "1", "$A", "$1", "A0", "A1:", ":A1", "A1:B", "A:1", "A1:B2:C3", "XFE1",
                             "A1048577", "A1,", "1A", "$$A1", "A-1", "Sheet1!A1", "A1 B2"})
        EXPECT_FALSE(parseRangeAddress(QString::fromLatin1(text), kGrid).has_value()) << text;
}

TEST(RangeAddress, CornersKeepWhichPartsAreAbsoluteAndReaderReferencesHaveNone)
{
    const auto corner = [](const char* text) {
        const auto areas = parseAddressCorners(QString::fromLatin1(text));
        return areas ? areas->front().front() : AddressCorner{};
    };
    const AddressCorner b3 = corner("$B3");
    EXPECT_TRUE(b3.column == 2 && b3.row == 3 && b3.absoluteColumn && !b3.absoluteRow);
    const AddressCorner row = corner("B$3");
    EXPECT_TRUE(row.column == 2 && !row.absoluteColumn && row.absoluteRow);
    // A row given alone has column 0, meaning no column was written.
    const AddressCorner only = corner("$3");
    EXPECT_TRUE(only.column == 0 && only.row == 3 && only.absoluteRow);
    EXPECT_FALSE(parseAddressCorners(QStringLiteral("$B$"))); // a "$" before nothing
    // Within the sheet's grid: an Excel 97-2003 sheet ends at IV65536.
    EXPECT_TRUE(parseAddressCorners(QStringLiteral("IV65536"), {65536, 256}));
    // With a 65536 by 256 grid, IW is column 257 and falls outside.
    EXPECT_FALSE(parseAddressCorners(QStringLiteral("IW1"), {65536, 256}));
    EXPECT_FALSE(parseAddressCorners(QStringLiteral("A65537"), {65536, 256}));

    // The readers' references: letters and digits, either alone, no "$".
    CellPosition position;
    EXPECT_TRUE(parseCellPosition("XFD1048576", position));
    EXPECT_EQ(position.row, 1048576u);
    EXPECT_EQ(position.column, 16384u);
    // A letter alone is accepted: "c" gives column 3 and row 0, meaning no row.
    EXPECT_TRUE(parseCellPosition("c", position) && position.column == 3 && position.row == 0);
    for (const char* text : {"$B$3", "", "XFE1", "A1048577", "3B", "B 3"})
        EXPECT_FALSE(parseCellPosition(text, position)) << text;
}

TEST(RangeAddress, WritesAbsoluteAddressesAsSpreadsheetsDo)
{
    EXPECT_EQ(areaAddress({3, 2, 3, 2}, kGrid), QStringLiteral("$B$3"));
    EXPECT_EQ(areaAddress({1, 1, 20, 6}, kGrid), QStringLiteral("$A$1:$F$20"));
    EXPECT_EQ(areaAddress({1, 2, 1048576, 4}, kGrid), QStringLiteral("$B:$D"));
    EXPECT_EQ(areaAddress({2, 1, 10, 16384}, kGrid), QStringLiteral("$2:$10"));
    // AA is column 27, and ZZ is 26 × 26 + 26 = 702.
    EXPECT_EQ(areaAddress({1, 27, 5, 702}, kGrid), QStringLiteral("$AA$1:$ZZ$5"));
}

} // namespace
} // namespace duolex
