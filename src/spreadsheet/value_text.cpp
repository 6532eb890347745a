#include "spreadsheet/value_text.h"

#include "workbook/date_serial.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

namespace duolex {
namespace {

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

// The significant digits of a number written by to_chars: those before the
// exponent, without the leading zeros.
int significantDigits(const char* begin, const char* end)
{
    int digits = 0;
    for (const char* c = begin; c != end && *c != 'e'; ++c)
        if (*c >= '0' && *c <= '9' && (digits > 0 || *c != '0'))
            ++digits;
    return digits;
}

// A number that is some integer m over 10^k, m below 10^15, is written as
// m with the point k digits from its end: its 15-digit form, found with no
// conversion of the double. The least such k: m ends in a digit other than 0.
// A number that is no such quotient gives an error.
std::to_chars_result fewDecimals(double value, char* buffer)
{
    static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double magnitude = std::fabs(value);
    for (int k = 1; k < 16 && magnitude * kTens[k] < 1e15; ++k) {
        const auto scaled = static_cast<long long>(magnitude * kTens[k] + 0.5);
        // Both exact as doubles: the quotient is the value only when m / 10^k reads back as it.
        if (double(scaled) / kTens[k] != magnitude)
            continue;
        char digits[24];
        char* end = std::to_chars(digits, digits + sizeof digits, scaled).ptr;
        const int count = int(end - digits);
        char* out = buffer;
        if (value < 0)
            *out++ = '-';
        if (count <= k) {
            *out++ = '0';
            *out++ = '.';
            out = std::fill_n(out, k - count, '0');
            out = std::copy(digits, end, out);
        } else {
            out = std::copy(digits, end - k, out);
            *out++ = '.';
            out = std::copy(end - k, end, out);
        }
        return {out, std::errc()};
    }
    return {buffer, std::errc::value_too_large};
}

} // namespace

CellTextFormat::CellTextFormat(const QLocale& locale)
    : locale_(locale), dateFormat_(shortDateFormat(locale)), timeFormat_(longTimeFormat(locale)),
      decimalPoint_(locale.decimalPoint()), ownDigits_(locale.zeroDigit() != QLatin1String("0"))
{
}

std::size_t CellTextFormat::numberText(double value, char16_t* out) const
{
    if (value == 0.0) { // also -0
        out[0] = u'0';
        return 1;
    }
    char buffer[48];
    std::to_chars_result result;
    const double magnitude = std::fabs(value);
    if (magnitude < 1e15 && value == std::trunc(value)) {
        result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    } else if (magnitude >= 1e-4 && magnitude < 1e14 && (result = fewDecimals(value, buffer)).ec == std::errc()) {
        // written
    } else {
        // The shortest digits that read back as the value are far quicker to
        // find, and are the 15-digit rounding whenever there are no more
        // than 15 of them: they lie within half a unit of the last place of
        // a normal double (16 digits and more) of the value. They are then
        // written in the notation the 15-digit form takes: scientific for an
        // exponent below -4 or from 15 up.
        bool shortest = std::fabs(value) >= std::numeric_limits<double>::min();
        if (shortest) {
            result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
            const char* e = std::find(buffer, result.ptr, 'e');
            int exponent = 0;
            std::from_chars(e + (e[1] == '+' ? 2 : 1), result.ptr, exponent);
            shortest = significantDigits(buffer, result.ptr) <= 15;
            if (shortest && exponent >= -4 && exponent < 15)
                result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        }
        if (!shortest)
            result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    }
    std::size_t length = 0;
    for (const char* c = buffer; c != result.ptr; ++c) {
        if (*c == '.') {
            for (const QChar unit : decimalPoint_)
                out[length++] = unit.unicode();
        } else {
            out[length++] = *c == 'e' ? u'E' : char16_t(*c);
        }
    }
    return length;
}

QString CellTextFormat::number(double value) const
{
    char16_t text[kNumberTextSize];
    return QString(reinterpret_cast<const QChar*>(text), qsizetype(numberText(value, text)));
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

} // namespace duolex
