/*
 * Converts between calendar dates and spreadsheet serial day numbers in the 1900 system, and
 * parses ISO 8601 date-times and durations into days. readIsoDateTime and serialFromDateTime turn
 * text into a serial. splitSerial goes the other way and reports day 60, which the 1900 system
 * gives to a 29 February 1900 that never existed, as a flag instead of a date. readInt and expect
 * consume from the front of a string_view, so each parser moves through its text in order and
 * fails at the first mismatch.
 */
#include "workbook/date_serial.h"

#include <charconv>
#include <cmath>

namespace duolex {
namespace {

// 1 January 1900 is two days after this epoch, which serialFromDate's shift makes serial 1; 1
// March 1900 is 61 days after it and keeps serial 61.
const QDate kEpoch(1899, 12, 30);
const QDate kFirstMarch1900(1900, 3, 1);

// Parses exactly `digits` characters and advances the view only when all of them were consumed.
bool readInt(std::string_view& text, std::size_t digits, int& value)
{
    if (text.size() < digits)
        return false;
    auto result = std::from_chars(text.data(), text.data() + digits, value);
    if (result.ec != std::errc() || result.ptr != text.data() + digits)
        return false;
    text.remove_prefix(digits);
    return true;
}

bool expect(std::string_view& text, char ch)
{
    if (text.empty() || text.front() != ch)
        return false;
    text.remove_prefix(1);
    return true;
}

} // namespace

double serialFromDate(const QDate& date)
{
    const auto days = double(kEpoch.daysTo(date));
    // Before March 1900 the 1900 system is one day behind the calendar, because
    // it counts 29 February 1900.
    if (date < kFirstMarch1900 && date.year() >= 1900)
        return days - 1;
    return days;
}

std::optional<SerialDateTime> splitSerial(double serial)
{
    if (!std::isfinite(serial) || serial < -693593.0 || serial >= 2958466.0)
        return std::nullopt;
    // Negative serials count days back from the epoch with a positive time of
    // day, so the day is the truncated value and the time its absolute fraction.
    double day = std::trunc(serial);
    // The fraction is rounded to whole seconds, and a full day carries over, away from zero for
    // negative serials: 1.999999999 rounds to 86400 seconds, so the result is day 2 at midnight.
    long long seconds = std::llround(std::fabs(serial - day) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        day += serial < 0 ? -1 : 1;
    }
    SerialDateTime result;
    const auto dayNumber = static_cast<long long>(day);
    // Serial 0 has no date, only a time, even at midnight, so 0.5 reads as a bare 12:00:00.
    result.hasDate = dayNumber != 0;
    result.hasTime = seconds != 0 || !result.hasDate;
    result.time = QTime(int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    if (dayNumber == 60) {
        result.leapDay1900 = true;
    } else if (dayNumber >= 1 && dayNumber < 60) {
        result.date = kEpoch.addDays(dayNumber + 1);
    } else {
        result.date = kEpoch.addDays(dayNumber);
    }
    return result;
}

bool isShownAsDate(double days, double dayZero)
{
    if (!std::isfinite(days))
        return true;
    return days >= 0.0 && days + dayZero < kSerialPastLastDay;
}

std::optional<IsoDateTime> readIsoDateTime(std::string_view text)
{
    int year, month, day;
    bool negativeYear = expect(text, '-');
    std::size_t yearDigits = 0;
    // At least four and at most nine year digits, so a year such as 12345 parses while the value
    // still fits in an int.
    while (yearDigits < text.size() && yearDigits < 9 && text[yearDigits] >= '0' && text[yearDigits] <= '9')
        ++yearDigits;
    if (yearDigits < 4 || !readInt(text, yearDigits, year) || !expect(text, '-') || !readInt(text, 2, month)
        || !expect(text, '-') || !readInt(text, 2, day))
        return std::nullopt;
    if (negativeYear)
        year = -year;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    double fraction = 0.0;
    if (!text.empty() && (text.front() == 'T' || text.front() == ' ')) {
        text.remove_prefix(1);
        int hour, minute, second = 0;
        if (!readInt(text, 2, hour) || !expect(text, ':') || !readInt(text, 2, minute))
            return std::nullopt;
        double fractionalSecond = 0.0;
        if (expect(text, ':')) {
            if (!readInt(text, 2, second))
                return std::nullopt;
            if (!text.empty() && (text.front() == '.' || text.front() == ',')) {
                std::size_t n = 1;
                while (n < text.size() && text[n] >= '0' && text[n] <= '9')
                    ++n;
                std::string digits = "0.";
                digits.append(text.substr(1, n - 1));
                // The digits are read after "0.", so ",5" and ".5" both add half a second; the
                // result is not checked, so a failure leaves zero.
                std::from_chars(digits.data(), digits.data() + digits.size(), fractionalSecond);
                text.remove_prefix(n);
            }
        }
        // Hour 24 and second 60 pass, giving a fraction of one day or slightly more.
        if (hour > 24 || minute > 59 || second > 60)
            return std::nullopt;
        fraction = (hour * 3600.0 + minute * 60.0 + second + fractionalSecond) / 86400.0;
    }
    // A zone suffix ("Z", "+01:00") is dropped: cells hold local wall-clock time.
    if (!text.empty() && text.front() != 'Z' && text.front() != '+' && text.front() != '-')
        return std::nullopt;
    return IsoDateTime{date, fraction};
}

double serialFromDateTime(const IsoDateTime& moment) { return serialFromDate(moment.date) + moment.time; }

std::optional<double> daysFromIsoDuration(std::string_view text)
{
    bool negative = expect(text, '-');
    if (!expect(text, 'P'))
        return std::nullopt;
    double total = 0.0;
    bool inTime = false;
    bool any = false;
    while (!text.empty()) {
        if (text.front() == 'T') {
            inTime = true;
            text.remove_prefix(1);
            continue;
        }
        std::size_t n = 0;
        while (n < text.size() && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.'))
            ++n;
        // Each number must be followed by a unit letter: a number that runs to the end of the
        // text, or a letter with no number before it, is refused.
        if (n == 0 || n == text.size())
            return std::nullopt;
        double value = 0.0;
        auto result = std::from_chars(text.data(), text.data() + n, value);
        if (result.ec != std::errc())
            return std::nullopt;
        const char unit = text[n];
        text.remove_prefix(n + 1);
        any = true;
        // Days are taken only before 'T', and hours, minutes and seconds only after it; any other
        // unit is refused. P1DT12H gives 1.5 and PT90M gives 0.0625.
        if (!inTime && unit == 'D')
            total += value;
        else if (inTime && unit == 'H')
            total += value / 24.0;
        else if (inTime && unit == 'M')
            total += value / 1440.0;
        else if (inTime && unit == 'S')
            total += value / 86400.0;
        else
            return std::nullopt;
    }
    if (!any)
        return std::nullopt;
    return negative ? -total : total;
}

} // namespace duolex
