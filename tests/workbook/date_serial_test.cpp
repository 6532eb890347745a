#include "workbook/date_serial.h"

#include <gtest/gtest.h>

namespace duolex {
namespace {

TEST(DateSerial, FollowsThe1900SystemWithItsLeapYearQuirk)
{
    EXPECT_EQ(serialFromDate(QDate(1900, 1, 1)), 1.0);
    EXPECT_EQ(serialFromDate(QDate(1900, 2, 28)), 59.0);
    EXPECT_EQ(serialFromDate(QDate(1900, 3, 1)), 61.0);
    EXPECT_EQ(serialFromDate(QDate(2013, 11, 7)), 41585.0);

    EXPECT_EQ(splitSerial(1)->date, QDate(1900, 1, 1));
    EXPECT_EQ(splitSerial(59)->date, QDate(1900, 2, 28));
    EXPECT_TRUE(splitSerial(60)->leapDay1900);
    EXPECT_EQ(splitSerial(61)->date, QDate(1900, 3, 1));
    EXPECT_EQ(splitSerial(41585)->date, QDate(2013, 11, 7));
}

TEST(DateSerial, SplitsTimesToTheNearestSecond)
{
    const auto halfPast = splitSerial(0.520833333333333); // 12:30 with the file's rounding
    EXPECT_FALSE(halfPast->hasDate);
    EXPECT_TRUE(halfPast->hasTime);
    EXPECT_EQ(halfPast->time, QTime(12, 30, 0));

    const auto evening = splitSerial(41585.78125);
    EXPECT_TRUE(evening->hasDate && evening->hasTime);
    EXPECT_EQ(evening->time, QTime(18, 45, 0));

    const auto almostMidnight = splitSerial(41585.9999999);
    EXPECT_EQ(almostMidnight->date, QDate(2013, 11, 8));
    EXPECT_FALSE(almostMidnight->hasTime);

    EXPECT_FALSE(splitSerial(41585)->hasTime);
    EXPECT_FALSE(splitSerial(3e7).has_value());
    EXPECT_FALSE(splitSerial(std::nan("")).has_value());
}

TEST(DateSerial, ReadsIsoDatesAndDurations)
{
    EXPECT_EQ(*serialFromIsoDateTime("2013-11-07"), 41585.0);
    EXPECT_DOUBLE_EQ(*serialFromIsoDateTime("2013-11-07T18:45:00"), 41585.78125);
    EXPECT_DOUBLE_EQ(*serialFromIsoDateTime("2013-11-07T18:45:00.500Z"), 41585.78125 + 0.5 / 86400);
    EXPECT_EQ(*serialFromIsoDateTime("1899-12-30"), 0.0);
    EXPECT_FALSE(serialFromIsoDateTime("2013-13-01").has_value());
    EXPECT_FALSE(serialFromIsoDateTime("07.11.2013").has_value());
    EXPECT_FALSE(serialFromIsoDateTime("2013-11-07junk").has_value());

    EXPECT_DOUBLE_EQ(*daysFromIsoDuration("PT12H30M00S"), 0.5208333333333334);
    EXPECT_DOUBLE_EQ(*daysFromIsoDuration("PT36H"), 1.5);
    EXPECT_DOUBLE_EQ(*daysFromIsoDuration("P1DT6H"), 1.25);
    EXPECT_FALSE(daysFromIsoDuration("12:30").has_value());
    EXPECT_FALSE(daysFromIsoDuration("PT").has_value());
}

} // namespace
} // namespace duolex
