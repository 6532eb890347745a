#include "workbook/number_format.h"

#include <gtest/gtest.h>

namespace duolex {
namespace {

TEST(NumberFormat, TellsDateAndTimeFormatsFromNumberFormats)
{
    for (const char* code : {"mm/dd/yyyy", "yyyy\\-mm\\-dd\\ hh:mm", "hh:mm:ss", "[h]:mm", "[$-409]mmmm d, yyyy",
                             "[Red]d-mmm", "h AM/PM", "\"Day \"d"})
        EXPECT_TRUE(isDateTimeFormatCode(code)) << code;
    for (const char* code : {"General", "0.00", "#,##0.00", "[$$-409]#,##0.00", "0%", "0.00E+00", "\"days\" 0",
                             "@", "[Red]0.00", "0;[Red]-0", "#,##0 \\m"})
        EXPECT_FALSE(isDateTimeFormatCode(code)) << code;

    for (int id : {14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 46, 47})
        EXPECT_TRUE(isDateTimeFormatId(id)) << id;
    for (int id : {0, 1, 2, 9, 10, 11, 12, 13, 37, 44, 49})
        EXPECT_FALSE(isDateTimeFormatId(id)) << id;

    // Codes are read without regard to case: the E of GENERAL is no era year,
    // while DD/MM/YYYY is a date as much as dd/mm/yyyy.
    for (const char* code : {"GENERAL", "[BLUE]GENERAL", "general", "GeNeRaL;[Red]-General", "0.00E+00",
                             "0.0e-0", "\"TRUE\";\"TRUE\";\"FALSE\""})
        EXPECT_FALSE(isDateTimeFormatCode(code)) << code;
    for (const char* code : {"DD/MM/YYYY", "[$-409]D-MMM-YY", "[H]:MM", "HH:MM AM/PM"})
        EXPECT_TRUE(isDateTimeFormatCode(code)) << code;
}

} // namespace
} // namespace duolex
