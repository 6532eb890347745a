/*
 * Checks the conversions between calendar days and spreadsheet serial numbers. splitSerial and
 * serialFromDate cover the 1900 system, and readIsoDateTime with serialFromDateTime covers ISO
 * text. daysFromIsoDuration covers durations, and isShownAsDate covers which numbers each date
 * system shows as days.
 */
#include "workbook/date_serial.h"

#include <cmath>
#include <gtest/gtest.h>

namespace duolex {
namespace {

TEST(DateSerial, FollowsThe1900SystemWithItsLeapYearQuirk)
{
    EXPECT_EQ(serialFromDate(QDate(1900, 1, 1)), 1.0);
    EXPECT_EQ(serialFromDate(QDate(1900, 2, 28)), 59.0);
    // Real dates skip serial 60: 28 February 1900 is 59 and 1 March is 61, because the 1900 system
    // counts a 29 February that year never had.
    EXPECT_EQ(serialFromDate(QDate(1900, 3, 1)), 61.0);
    EXPECT_EQ(serialFromDate(QDate(2013, 11, 7)), 41585.0);

    EXPECT_EQ(splitSerial(1)->date, QDate(1900, 1, 1));
    EXPECT_EQ(splitSerial(59)->date, QDate(1900, 2, 28));
    // 60 splits to no calendar date, only to the flag for that missing day.
    EXPECT_TRUE(splitSerial(60)->leapDay1900);
    EXPECT_EQ(splitSerial(61)->date, QDate(1900, 3, 1));
    EXPECT_EQ(splitSerial(41585)->date, QDate(2013, 11, 7));
}

TEST(DateSerial, SplitsTimesToTheNearestSecond)
{
    // 0.520833333333333 × 86400 is just under 45000 seconds, which rounds to 45000, that is
    // 12:30:00. A serial below 1 has no date part.
    const auto halfPast = splitSerial(0.520833333333333); // 12:30 with the file's rounding
    EXPECT_FALSE(halfPast->hasDate);
    EXPECT_TRUE(halfPast->hasTime);
    EXPECT_EQ(halfPast->time, QTime(12, 30, 0));

    // The fraction .78125 of a day is 18.75 hours, so 18:45.
    const auto evening = splitSerial(41585.78125);
    EXPECT_TRUE(evening->hasDate && evening->hasTime);
    EXPECT_EQ(evening->time, QTime(18, 45, 0));

    // .9999999 of a day is 86399.991 seconds, which rounds to 86400 and carries into 8 November
    // with no time left over.
    const auto almostMidnight = splitSerial(41585.9999999);
    EXPECT_EQ(almostMidnight->date, QDate(2013, 11, 8));
    EXPECT_FALSE(almostMidnight->hasTime);

    EXPECT_FALSE(splitSerial(41585)->hasTime);
    // 3e7 lies past 2958465, the last day of 9999, and NaN is no number at all: both give no
    // value.
    EXPECT_FALSE(splitSerial(3e7).has_value());
    EXPECT_FALSE(splitSerial(std::nan("")).has_value());
}

TEST(DateSerial, ReadsIsoDatesAndDurations)
{
    const auto serial = [](std::string_view text) {
        const auto moment = readIsoDateTime(text);
        return moment ? std::optional<double>(serialFromDateTime(*moment)) : std::nullopt;
    };
    EXPECT_EQ(*serial("2013-11-07"), 41585.0);
    EXPECT_DOUBLE_EQ(*serial("2013-11-07T18:45:00"), 41585.78125);
    EXPECT_DOUBLE_EQ(*serial("2013-11-07T18:45:00.500Z"), 41585.78125 + 0.5 / 86400);
    // Day zero is 30 December 1899, so every serial counts from there.
    EXPECT_EQ(*serial("1899-12-30"), 0.0);
    EXPECT_FALSE(serial("2013-13-01").has_value());
    EXPECT_FALSE(serial("07.11.2013").has_value());
    EXPECT_FALSE(serial("2013-11-07junk").has_value());

    // 12.5 hours / 24 = 0.52083…; 36 hours are 1.5 days, and one day plus 6 hours is 1.25.
    EXPECT_DOUBLE_EQ(*daysFromIsoDuration("PT12H30M00S"), 0.5208333333333334);
    EXPECT_DOUBLE_EQ(*daysFromIsoDuration("PT36H"), 1.5);
    EXPECT_DOUBLE_EQ(*daysFromIsoDuration("P1DT6H"), 1.25);
    EXPECT_FALSE(daysFromIsoDuration("12:30").has_value());
    EXPECT_FALSE(daysFromIsoDuration("PT").has_value());
}

TEST(DateSerial, DaysAreShownFromDayZeroToTheLastDayOf9999InEachSystem)
{
    EXPECT_TRUE(isShownAsDate(0.0));
    // Negative zero still counts as day zero, while even a tiny negative fraction is no day.
    EXPECT_TRUE(isShownAsDate(-0.0));
    EXPECT_FALSE(isShownAsDate(-1e-9));
    EXPECT_TRUE(isShownAsDate(2958465.99999));                    // 31 December 9999, late
    EXPECT_FALSE(isShownAsDate(2958466.0));                       // 1 January 10000
    // The 1904 system counts its days from 1 January 1904: its last day is
    // 1,462 days sooner, and its negative numbers are no days either.
    EXPECT_TRUE(isShownAsDate(2957003.5, kDate1904Offset));
    // 2958465 − 1462 = 2957003 is the 1904 system's last shown day, so 2957004 is past it.
    EXPECT_FALSE(isShownAsDate(2957004.0, kDate1904Offset));
    EXPECT_FALSE(isShownAsDate(2958465.0, kDate1904Offset));
    EXPECT_FALSE(isShownAsDate(-0.5, kDate1904Offset));
    EXPECT_TRUE(isShownAsDate(std::nan("")));                     // left to the workbook's guard
}

TEST(DateSerial, ReadsIsoDatesOfAnyYear)
{
    // LibreOffice writes the numbers no spreadsheet shows as a date so:
    // 2958466 as "10000-01-01", -10000000 as "-25481-12-04" (no year 0).
    const auto late = readIsoDateTime("10000-01-01T06:00:00");
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->date, QDate(10000, 1, 1));
    EXPECT_DOUBLE_EQ(late->time, 0.25);
    EXPECT_EQ(serialFromDateTime(*late), 2958466.25);
    const auto early = readIsoDateTime("-25481-12-04");
    ASSERT_TRUE(early.has_value());
    // The early date lies 10,000,000 days before day zero, the number it was written for.
    EXPECT_EQ(QDate(1899, 12, 30).daysTo(early->date), -10000000);
    // A year of three digits, or of ten, is not read.
    EXPECT_FALSE(readIsoDateTime("999-01-01").has_value());
    EXPECT_FALSE(readIsoDateTime("1234567890-01-01").has_value());
}

} // namespace
} // namespace duolex
