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

QString longTimeFormat(const QLocale& locale)
{
    // The long form carries the time zone ("t"), which cell values do not have.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

} // namespace

CellTextFormat::CellTextFormat(const QLocale& locale)
    : locale_(locale), dateFormat_(shortDateFormat(locale)), timeFormat_(longTimeFormat(locale)),
      decimalPoint_(locale.decimalPoint())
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
            text = locale_.toString(QDate(1900, 2, 28), dateFormat_);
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
    return text;
}

QString CellTextFormat::timestamp(const QDateTime& moment) const
{
    return locale_.toString(moment.date(), dateFormat_) + QLatin1Char(' ') + locale_.toString(moment.time(), timeFormat_);
}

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
