#include "spreadsheet/value_text.h"

#include "workbook/date_serial.h"

#include <charconv>
#include <cmath>
#include <memory>

namespace duolex {
namespace {

std::unique_ptr<CellTextFormat> installedFormat;

QString shortDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year would make 1920 and 2020 read alike.
    if (!format.contains(QLatin1String("yyyy")) && format.contains(QLatin1String("yy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// Spaces, commas and brackets: what a format puts round the time zone.
bool isZoneSurround(QChar c)
{
    return c.isSpace() || c == QLatin1Char(',') || c == QChar(0x060C) || c == QLatin1Char('(') ||
           c == QLatin1Char(')') || c == QLatin1Char('[') || c == QLatin1Char(']');
}

// The locale's long time format without its time zone, which cell values do
// not have. The zone goes with what surrounds it ("H:mm:ss (t)", "APh:mm:ss [t]",
// "t HH:mm:ss", "HH:mm:ss, t"): a zone between two fields leaves one space.
// The day period that Qt leaves as a bare letter B (zh_TW: "B8:49:33")
// becomes its AM/PM text ("上午8:49:33"), as the locale means.
QString longTimeFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            result += c;
            continue;
        }
        if (quoted) {
            result += c;
            continue;
        }
        if (c == QLatin1Char('B')) {
            result += QLatin1String("AP");
            continue;
        }
        if (c != QLatin1Char('t')) {
            result += c;
            continue;
        }
        while (i + 1 < format.size() && format[i + 1] == QLatin1Char('t'))
            ++i;
        bool spaced = false;
        while (!result.isEmpty() && isZoneSurround(result.back())) {
            spaced = spaced || result.back().isSpace();
            result.chop(1);
        }
        qsizetype next = i + 1;
        while (next < format.size() && isZoneSurround(format[next])) {
            spaced = spaced || format[next].isSpace();
            ++next;
        }
        i = next - 1;
        const bool between = !result.isEmpty() && next < format.size();
        if (between && spaced)
            result += QLatin1Char(' ');
    }
    return result.trimmed();
}

// Digits of any script as ASCII digits, for locales with digits of their own.
QString latinDigits(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        if (code >= 128 && QChar::category(code) == QChar::Number_DecimalDigit && QChar::digitValue(code) >= 0)
            result += QLatin1Char(char('0' + QChar::digitValue(code)));
        else
            result += QStringView(text).mid(i, units);
        i += units - 1;
    }
    return result;
}

} // namespace

CellTextFormat::CellTextFormat(const QLocale& locale)
    : locale_(locale), dateFormat_(shortDateFormat(locale)), timeFormat_(longTimeFormat(locale)),
      decimalPoint_(locale.decimalPoint()), ownDigits_(locale.zeroDigit() != QLatin1String("0"))
{
}

QString CellTextFormat::number(double value) const
{
    if (value == 0.0)
        return QStringLiteral("0"); // also for -0
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(static_cast<long long>(value));
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    QString text = QString::fromLatin1(buffer, qsizetype(result.ptr - buffer));
    text.replace(QLatin1Char('e'), QLatin1Char('E'));
    if (decimalPoint_ != QLatin1String("."))
        text.replace(QLatin1Char('.'), decimalPoint_);
    return text;
}

QString CellTextFormat::dateTime(double serial) const
{
    const auto parts = splitSerial(serial);
    if (!parts)
        return number(serial);
    QString text;
    if (parts->hasDate) {
        if (parts->leapDay1900) {
            // 29 February 1900 exists only in spreadsheets; written like its neighbour.
            text = withLatinDigits(locale_.toString(QDate(1900, 2, 28), dateFormat_));
            text.replace(QLatin1String("28"), QLatin1String("29"));
        } else {
            text = locale_.toString(parts->date, dateFormat_);
        }
    }
    if (parts->hasTime) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += locale_.toString(parts->time, timeFormat_);
    }
    return withLatinDigits(text);
}

QString CellTextFormat::timestamp(const QDateTime& moment) const
{
    return withLatinDigits(locale_.toString(moment.date(), dateFormat_) + QLatin1Char(' ') +
                           locale_.toString(moment.time(), timeFormat_));
}

QString CellTextFormat::withLatinDigits(const QString& text) const { return ownDigits_ ? latinDigits(text) : text; }

QString CellTextFormat::text(const CellValue& value) const
{
    switch (value.type) {
    case CellType::Empty:
        return {};
    case CellType::Text:
        return *value.text;
    case CellType::Number:
        return number(value.number);
    case CellType::Date:
        return dateTime(value.number);
    case CellType::Boolean:
        return value.boolean ? QStringLiteral("True") : QStringLiteral("False");
    case CellType::Error:
        return errorText(value.error);
    }
    return {};
}

const CellTextFormat& cellTextFormat()
{
    if (!installedFormat)
        installedFormat = std::make_unique<CellTextFormat>(QLocale());
    return *installedFormat;
}

void setCellTextLocale(const QLocale& locale) { installedFormat = std::make_unique<CellTextFormat>(locale); }

} // namespace duolex
