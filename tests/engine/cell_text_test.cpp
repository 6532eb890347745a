/*
 * Checks the text each kind of cell value turns into for comparison. Numbers appear in general
 * form with at most fifteen significant digits. Dates, times, booleans and errors take the words
 * and order of the given locale. Texts lose only the space character at both ends.
 */
#include "engine/cell_text.h"
#include "spreadsheet/value_text.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace duolex {
namespace {

// The helpers fill CellValue in its field order: type, error, flag, number, then a pointer to the
// text, so a text cell points at the caller's string, which must outlive it.
CellValue number(double value) { return CellValue{CellType::Number, ErrorValue::NA, false, value, nullptr}; }
CellValue date(double serial) { return CellValue{CellType::Date, ErrorValue::NA, false, serial, nullptr}; }
CellValue text(const QString& stored) { return CellValue{CellType::Text, ErrorValue::NA, false, 0, &stored}; }

TEST(CompareCellText, WritesNumbersInGeneralFormWithFifteenDigits)
{
    // Fifteen significant digits round 979.1358516266949 to 979.135851626695, and 0.1 + 0.2,
    // stored as 0.30000000000000004, to 0.3.
    EXPECT_EQ(CompareCellText(number(979.1358516266949), test::englishTexts()), QStringLiteral("979.135851626695"));
    EXPECT_EQ(CompareCellText(number(2.50), test::englishTexts()), QStringLiteral("2.5"));
    EXPECT_EQ(CompareCellText(number(42), test::englishTexts()), QStringLiteral("42"));
    EXPECT_EQ(CompareCellText(number(-0.125), test::englishTexts()), QStringLiteral("-0.125"));
    EXPECT_EQ(CompareCellText(number(0.1 + 0.2), test::englishTexts()), QStringLiteral("0.3"));
    // Sixteen digits switch to the exponent form, so 1e15 is written 1E+15 while the fifteen-digit
    // 123456789012345 stays plain.
    EXPECT_EQ(CompareCellText(number(1e16), test::englishTexts()), QStringLiteral("1E+16"));
    EXPECT_EQ(CompareCellText(number(1e15), test::englishTexts()), QStringLiteral("1E+15"));
    EXPECT_EQ(CompareCellText(number(123456789012345), test::englishTexts()), QStringLiteral("123456789012345"));
    // Rounded to fifteen significant digits, 1234567890123456789 keeps 1.23456789012346 before its
    // exponent.
    EXPECT_EQ(CompareCellText(number(1234567890123456789.0), test::englishTexts()), QStringLiteral("1.23456789012346E+18"));
    // The plain form reaches down to 0.0001; one more place gives 1E-05, with an exponent of at
    // least two digits.
    EXPECT_EQ(CompareCellText(number(0.0001), test::englishTexts()), QStringLiteral("0.0001"));
    EXPECT_EQ(CompareCellText(number(0.00001), test::englishTexts()), QStringLiteral("1E-05"));
    // Negative zero prints without its sign.
    EXPECT_EQ(CompareCellText(number(-0.0), test::englishTexts()), QStringLiteral("0"));
}

TEST(CompareCellText, WritesDatesBooleansAndErrorsInTheLocaleForm)
{
    EXPECT_EQ(CompareCellText(date(41585), test::englishTexts()), QStringLiteral("11/7/2013"));
    // The fraction is the time of day: 0.78125 × 24 is 18.75 hours, 6:45 PM, and 0.520833… × 24 is
    // 12.5, 12:30 PM; a serial below 1 shows the time alone.
    EXPECT_EQ(CompareCellText(date(41585.78125), test::englishTexts()), QStringLiteral("11/7/2013 6:45:00 PM"));
    EXPECT_EQ(CompareCellText(date(0.520833333333333), test::englishTexts()), QStringLiteral("12:30:00 PM"));
    EXPECT_EQ(CompareCellText(date(1), test::englishTexts()), QStringLiteral("1/1/1900"));
    // Serial 60 is the leap day the spreadsheet calendar keeps in its first year, so 61 is the day
    // after it.
    EXPECT_EQ(CompareCellText(date(60), test::englishTexts()), QStringLiteral("2/29/1900"));
    EXPECT_EQ(CompareCellText(date(61), test::englishTexts()), QStringLiteral("3/1/1900"));
    // Years always have four digits, so 1920 and 2020 never read alike.
    EXPECT_NE(CompareCellText(date(7306), test::englishTexts()), CompareCellText(date(43831), test::englishTexts()));
    // A serial of 1e9 is too large to read as a date, so it is written as the plain number.
    EXPECT_EQ(CompareCellText(date(1e9), test::englishTexts()), QStringLiteral("1000000000"));

    EXPECT_EQ(CompareCellText(CellValue{CellType::Boolean, ErrorValue::NA, true, 1, nullptr}, test::englishTexts()), QStringLiteral("True"));
    EXPECT_EQ(CompareCellText(CellValue{CellType::Boolean, ErrorValue::NA, false, 0, nullptr}, test::englishTexts()), QStringLiteral("False"));
    EXPECT_EQ(CompareCellText(CellValue{CellType::Error, ErrorValue::NA, false, 0, nullptr}, test::englishTexts()), QStringLiteral("#N/A"));
    EXPECT_EQ(CompareCellText(CellValue{CellType::Error, ErrorValue::Div0, false, 0, nullptr}, test::englishTexts()), QStringLiteral("#DIV/0!"));
    // A default CellValue turns into an empty text.
    EXPECT_EQ(CompareCellText(CellValue{}, test::englishTexts()), QString());

    // The German locale writes a decimal comma, no thousands separator, day.month.year and a
    // 24-hour clock.
    const CellTextFormat german{QLocale(QLocale::German, QLocale::Germany)};
    EXPECT_EQ(CompareCellText(number(2.5), german), QStringLiteral("2,5"));
    EXPECT_EQ(CompareCellText(number(1234567.5), german), QStringLiteral("1234567,5"));
    EXPECT_EQ(CompareCellText(number(1.5e-7), german), QStringLiteral("1,5E-07"));
    EXPECT_EQ(CompareCellText(date(41585.78125), german), QStringLiteral("07.11.2013 18:45:00"));
}

TEST(CompareCellText, TrimsOnlyTheSpaceCharacter)
{
    // Only U+0020 is trimmed: a tab and a newline at the ends stay, spaces alone become empty, and
    // letters keep their case.
    const QString padded = QStringLiteral("  abc ");
    const QString tabbed = QStringLiteral("\tabc\n");
    const QString spaces = QStringLiteral("   ");
    EXPECT_EQ(CompareCellText(text(padded), test::englishTexts()), QStringLiteral("abc"));
    EXPECT_EQ(CompareCellText(text(tabbed), test::englishTexts()), QStringLiteral("\tabc\n"));
    EXPECT_EQ(CompareCellText(text(spaces), test::englishTexts()), QString());
    const QString same = QStringLiteral("ABC");
    EXPECT_NE(CompareCellText(text(same), test::englishTexts()), QStringLiteral("abc"));
}

} // namespace
} // namespace duolex
