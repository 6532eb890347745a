// Cell texts and the documents' timestamp in every locale Qt knows.
#include "spreadsheet/value_text.h"
#include "workbook/date_serial.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace duolex {
namespace {

const QDate kDay(2026, 8, 12);
const QTime kMorning(8, 49, 33);

double morningSerial() { return serialFromDate(kDay) + kMorning.msecsSinceStartOfDay() / 86400000.0; }

QList<QLocale> everyLocale()
{
    return QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
}

bool hasDigitsOfItsOwn(const QString& text)
{
    for (char32_t code : text.toUcs4())
        if (code >= 128 && QChar::category(code) == QChar::Number_DecimalDigit)
            return true;
    return false;
}

// What is wrong with a time text: a bracket or zone left over, a separator
// at an end, digits of another script.
QStringList problemsOf(const QString& what, const QString& text, const QString& zone)
{
    QStringList problems;
    for (const char* bracket : {"(", ")", "[", "]"})
        if (text.contains(QLatin1String(bracket)))
            problems << what + QStringLiteral(" keeps a bracket");
    for (const QString& name : {QStringLiteral("UTC"), QStringLiteral("GMT"), zone})
        if (!name.isEmpty() && text.contains(name))
            problems << what + QStringLiteral(" names the zone");
    if (text != text.trimmed() || text.endsWith(QLatin1Char(',')) || text.startsWith(QLatin1Char(',')))
        problems << what + QStringLiteral(" has a separator at an end");
    if (hasDigitsOfItsOwn(text))
        problems << what + QStringLiteral(" has digits of another script");
    for (const char* digits : {"2026", "49", "33"})
        if (!text.contains(QLatin1String(digits)))
            problems << what + QStringLiteral(" lacks ") + QLatin1String(digits);
    return problems;
}

TEST(CellTextFormat, TimesAndTimestampsCarryNoZoneAndAsciiDigitsInEveryLocale)
{
    const QTimeZone zone(QByteArrayLiteral("Asia/Tehran"));
    const QDateTime zoned(kDay, kMorning, zone.isValid() ? zone : QTimeZone(12600));
    const QDateTime local(kDay, kMorning);
    QStringList failures;
    for (const QLocale& locale : everyLocale()) {
        const CellTextFormat format(locale);
        QStringList problems = problemsOf(QStringLiteral("cell"), format.dateTime(morningSerial()), QString());
        problems << problemsOf(QStringLiteral("timestamp"), format.timestamp(zoned), zoned.timeZoneAbbreviation());
        problems << problemsOf(QStringLiteral("local timestamp"), format.timestamp(local),
                               local.timeZoneAbbreviation());
        // A twelve-hour clock must say which half of the day.
        if (format.dateTime(morningSerial()) == format.dateTime(morningSerial() + 0.5))
            problems << QStringLiteral("morning and evening read alike");
        const QString number = format.number(-1234.5);
        if (hasDigitsOfItsOwn(number) || !number.startsWith(QLatin1String("-1234")) ||
            !number.endsWith(QLatin1Char('5')))
            problems << QStringLiteral("number reads ") + number;
        // The day only spreadsheets have is written like its neighbour, in any script.
        const QString leapDay = format.dateTime(60);
        if (!leapDay.contains(QLatin1String("29")) || leapDay.contains(QLatin1String("28")) ||
            hasDigitsOfItsOwn(leapDay))
            problems << QStringLiteral("29 February 1900 reads ") + leapDay;
        if (!problems.isEmpty())
            failures << locale.name() + QStringLiteral(": ") + problems.join(QStringLiteral(", ")) +
                            QStringLiteral(" (\"") + format.dateTime(morningSerial()) + QStringLiteral("\")");
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " locales:\n"
                                    << failures.join(QLatin1Char('\n')).toStdString();
}

TEST(CellTextFormat, ReadsAsTheLocaleWritesItWithoutZoneAndInAsciiDigits)
{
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
        EXPECT_EQ(format.timestamp(QDateTime(kDay, kMorning)), QString::fromUtf8(c.morning))
            << locale.name().toStdString();
        EXPECT_EQ(format.number(-1234.5), QString::fromUtf8(c.number)) << locale.name().toStdString();
    }
    EXPECT_EQ(CellTextFormat(QLocale(QLocale::Arabic, QLocale::Egypt)).dateTime(60),
              QStringLiteral("29\u200F/2\u200F/1900"));
    EXPECT_EQ(CellTextFormat(QLocale(QLocale::Persian, QLocale::Iran)).dateTime(0.75), QStringLiteral("18:00:00"));
}

} // namespace
} // namespace duolex
