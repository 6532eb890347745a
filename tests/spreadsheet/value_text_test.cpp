// Cell texts and the documents' timestamp in every locale Qt knows.
#include "spreadsheet/value_text.h"
#include "workbook/date_serial.h"

#include <QTimeZone>
#include <charconv>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace duolex {
namespace {

// The day and time the checks format; 8:49:33 is before noon, so a locale with a twelve-hour clock
// must mark it as morning.
const QDate kDay(2026, 8, 12);
const QTime kMorning(8, 49, 33);

// A spreadsheet serial is whole days plus the fraction of a day: 8:49:33 is 31,773,000 ms, and
// divided by 86,400,000 that is about 0.36774.
double morningSerial() { return serialFromDate(kDay) + kMorning.msecsSinceStartOfDay() / 86400000.0; }

QList<QLocale> everyLocale()
{
    // With every field set to Any, Qt returns all the locales it knows, so one run covers each
    // language, script and territory.
    return QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
}

bool hasDigitsOfItsOwn(const QString& text)
{
    // Works on whole code points, so digits outside the 16-bit range count too. ASCII digits,
    // below 128, never count, so any other script's decimal digit makes this true.
    for (char32_t code : text.toUcs4())
        if (code >= 128 && QChar::category(code) == QChar::Number_DecimalDigit)
            return true;
    return false;
}

// What is wrong with a time text: a bracket or zone left over, a separator
// at an end, digits of another script.
QStringList problemsOf(const QString& what, const QString& text, const QString& zone)
{
    // Each check adds its own message, so one text can report several problems at once.
    QStringList problems;
    for (const char* bracket : {"(", ")", "[", "]"})
        if (text.contains(QLatin1String(bracket)))
            problems << what + QStringLiteral(" keeps a bracket");
    // The cell check passes no zone, so its empty name is skipped, while UTC and GMT are looked
    // for in every text.
    for (const QString& name : {QStringLiteral("UTC"), QStringLiteral("GMT"), zone})
        if (!name.isEmpty() && text.contains(name))
            problems << what + QStringLiteral(" names the zone");
    // trimmed() differs from the text exactly when it starts or ends with whitespace.
    if (text != text.trimmed() || text.endsWith(QLatin1Char(',')) || text.startsWith(QLatin1Char(',')))
        problems << what + QStringLiteral(" has a separator at an end");
    if (hasDigitsOfItsOwn(text))
        problems << what + QStringLiteral(" has digits of another script");
    // Only the year, minutes and seconds must appear as ASCII digits; a missing one means that
    // field was dropped or written some other way.
    for (const char* digits : {"2026", "49", "33"})
        if (!text.contains(QLatin1String(digits)))
            problems << what + QStringLiteral(" lacks ") + QLatin1String(digits);
    return problems;
}

TEST(CellTextFormat, TimesAndTimestampsCarryNoZoneAndAsciiDigitsInEveryLocale)
{
    // Where the zone database lacks Tehran, a fixed offset of 12600 s (3.5 hours) stands in, so
    // the timestamp still carries a zone with a half-hour offset.
    const QTimeZone zone(QByteArrayLiteral("Asia/Tehran"));
    const QDateTime zoned(kDay, kMorning, zone.isValid() ? zone : QTimeZone(12600));
    const QDateTime local(kDay, kMorning);
    QStringList failures;
    for (const QLocale& locale : everyLocale()) {
        const CellTextFormat format(locale);
        QStringList problems = problemsOf(QStringLiteral("cell"), format.dateTime(morningSerial()), QString());
        // Each timestamp is checked against the abbreviation of its own zone, so neither that name
        // nor UTC or GMT may appear.
        problems << problemsOf(QStringLiteral("timestamp"), format.timestamp(zoned), zoned.timeZoneAbbreviation());
        problems << problemsOf(QStringLiteral("local timestamp"), format.timestamp(local),
                               local.timeZoneAbbreviation());
        // A twelve-hour clock must say which half of the day.
        if (format.dateTime(morningSerial()) == format.dateTime(morningSerial() + 0.5))
            problems << QStringLiteral("morning and evening read alike");
        // -1234.5 must start with an ASCII minus and 1234 without a group separator, and end in 5;
        // the decimal separator is left to the locale.
        const QString number = format.number(-1234.5);
        if (hasDigitsOfItsOwn(number) || !number.startsWith(QLatin1String("-1234")) ||
            !number.endsWith(QLatin1Char('5')))
            problems << QStringLiteral("number reads ") + number;
        // The day only spreadsheets have is written like its neighbour, in any script.
        const QString leapDay = format.dateTime(60);
        // Serial 60 must read 29, never 28, and in ASCII digits.
        if (!leapDay.contains(QLatin1String("29")) || leapDay.contains(QLatin1String("28")) ||
            hasDigitsOfItsOwn(leapDay))
            problems << QStringLiteral("29 February 1900 reads ") + leapDay;
        // Failures are gathered over all locales, so one run names every failing locale with its
        // cell text instead of stopping at the first.
        if (!problems.isEmpty())
            failures << locale.name() + QStringLiteral(": ") + problems.join(QStringLiteral(", ")) +
                            QStringLiteral(" (\"") + format.dateTime(morningSerial()) + QStringLiteral("\")");
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " locales:\n"
                                    << failures.join(QLatin1Char('\n')).toStdString();
}

TEST(CellTextFormat, ReadsAsTheLocaleWritesItWithoutZoneAndInAsciiDigits)
{
    // Each case pairs a locale with the exact text expected for the morning and for -1234.5.
    struct Case {
        QLocale::Language language;
        QLocale::Territory territory;
        const char* morning;
        const char* number;
    };
    for (const Case& c : {
             Case{QLocale::English, QLocale::UnitedStates, "8/12/2026 8:49:33 AM", "-1234.5"},
             Case{QLocale::Spanish, QLocale::Spain, "12/8/2026 8:49:33", "-1234,5"},
             Case{QLocale::Catalan, QLocale::Spain, "12/8/2026 8:49:33", "-1234,5"},
             Case{QLocale::Croatian, QLocale::Croatia, "12. 08. 2026. 08:49:33", "-1234,5"},
             Case{QLocale::LowGerman, QLocale::Germany, "12.08.2026 Klock 8.49:33", "-1234,5"},
             Case{QLocale::Persian, QLocale::Iran, "2026/8/12 8:49:33", "-1234\u066B5"},
             Case{QLocale::Arabic, QLocale::Egypt, "12\u200F/8\u200F/2026 8:49:33 \u0635", "-1234\u066B5"},
             Case{QLocale::Burmese, QLocale::Myanmar, "12-08-2026 08:49:33", "-1234.5"},
             // Qt leaves the day period of this locale as the letter B.
             Case{QLocale::Chinese, QLocale::Taiwan, "2026/8/12 \u4E0A\u53488:49:33", "-1234.5"},
         }) {
        const QLocale locale(c.language, c.territory);
        const CellTextFormat format(locale);
        EXPECT_EQ(format.dateTime(morningSerial()), QString::fromUtf8(c.morning)) << locale.name().toStdString();
        // The timestamp of the same local moment must read exactly like the cell.
        EXPECT_EQ(format.timestamp(QDateTime(kDay, kMorning)), QString::fromUtf8(c.morning))
            << locale.name().toStdString();
        EXPECT_EQ(format.number(-1234.5), QString::fromUtf8(c.number)) << locale.name().toStdString();
    }
    // A serial with no fraction is written as a date alone; this locale puts a right-to-left mark
    // after the day and after the month.
    EXPECT_EQ(CellTextFormat(QLocale(QLocale::Arabic, QLocale::Egypt)).dateTime(60),
              QStringLiteral("29\u200F/2\u200F/1900"));
    // A serial below 1 holds only a time: 0.75 of a day is 18 hours, written with no date.
    EXPECT_EQ(CellTextFormat(QLocale(QLocale::Persian, QLocale::Iran)).dateTime(0.75), QStringLiteral("18:00:00"));
}

TEST(CellTextFormat, NumbersHaveFifteenSignificantDigitsWhateverTheirShortestForm)
{
    // Numbers of every magnitude, with few and with many digits: the text
    // is the value rounded to 15 significant digits, as printf's %.15G
    // writes it, integers below 1e15 in full.
    const CellTextFormat format(QLocale::c());
    // A fixed seed for the xorshift generator below, so every run checks the same values and any
    // failure repeats.
    std::uint64_t state = 88172645463325252ULL;
    const auto next = [&] {
        // The 13, 7, 17 shifts of a 64-bit xorshift; a nonzero state never turns zero.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    // These are hand-picked edges. 0.2 + 0.1 must read 0.3 and 999999999999999.9 rounds up to
    // 1E+15. 1e15 is not below the integer limit, so it also reads 1E+15. 5e-324 is the smallest
    // subnormal.
    std::vector<double> values{0.1, 0.2 + 0.1, 1e15 + 0.5, 999999999999999.9, 1e-5, 1.5e20, 123456.7, -0.000123,
                               1e15, 2e15, 1234567890123456.0, 4.5e15 + 1, 9.999999999999999e14, 1e300, 5e-324};
    for (int k = 0; k < 20000; ++k) {
        double value;
        const std::uint64_t bits = next();
        // Random bit patterns reach every exponent and the subnormals; NaN and the infinities are
        // dropped.
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value))
            values.push_back(value);
        // Decimals as files hold them, of 1 to 17 digits, at every scale.
        values.push_back(double(std::int64_t(next() % 2000001) - 1000000) * std::pow(10.0, int(next() % 40) - 25));
        // The number is below 10^17, and 1 + next() % 17 keeps 1 to 17 of its digits, fewer when
        // the number is short.
        const std::string digits = std::to_string(next() % 100000000000000000ULL).substr(0, 1 + next() % 17);
        // The point goes between a random head and a random tail, which may overlap or skip
        // digits: from 12345, a head of 2 and a tail from 4 give 12.5.
        const std::string decimal = digits.substr(0, next() % (digits.size() + 1)) + "." +
                                    digits.substr(std::min(digits.size(), std::size_t(next() % 18)));
        double parsed = 0;
        // On text from_chars cannot read, such as a lone point, parsed keeps its 0.
        std::from_chars(decimal.data(), decimal.data() + decimal.size(), parsed);
        values.push_back(parsed);
        values.push_back(-parsed * std::pow(10.0, int(next() % 30) - 15));
    }
    for (const double value : values) {
        char expected[64];
        std::to_chars_result end;
        // Integers below 1e15 are expected in full. Everything else is expected in general form
        // with 15 significant digits, trailing zeros dropped and upper-cased below, so 1.5e20
        // reads 1.5E+20.
        if (std::fabs(value) < 1e15 && value == std::trunc(value))
            end = std::to_chars(expected, expected + sizeof expected, static_cast<long long>(value));
        else
            end = std::to_chars(expected, expected + sizeof expected, value, std::chars_format::general, 15);
        const QString text = value == 0.0 ? QStringLiteral("0")
                                          : QString::fromLatin1(expected, end.ptr - expected).toUpper();
        // ASSERT stops at the first mismatch among up to 80,015 values and prints that value.
        ASSERT_EQ(format.number(value).toStdString(), text.toStdString()) << value;
    }
}

} // namespace
} // namespace duolex
