/*
 * Parses the text of number cells and of t="d" cells into doubles. readXlsxNumber trims the text
 * and hands the rest to std::from_chars. xlsxDateSerial recognises a duration, a time of day or a
 * date; for a date it builds a serial and adds readTimeOfDay's fraction of a day. readDigits and
 * skip consume from the front of a string_view passed by reference, so each step leaves the text
 * that follows what it read.
 */
#include "workbook/xlsx/xlsx_values.h"

#include "workbook/date_serial.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace duolex {
namespace {

bool readDigits(std::string_view& text, std::size_t digits, int& value)
{
    if (text.size() < digits)
        return false;
    const auto result = std::from_chars(text.data(), text.data() + digits, value);
    // The field must be exactly that many characters of number: "1a" in a two-digit field fails.
    if (result.ec != std::errc() || result.ptr != text.data() + digits)
        return false;
    text.remove_prefix(digits);
    return true;
}

bool skip(std::string_view& text, char ch)
{
    if (text.empty() || text.front() != ch)
        return false;
    text.remove_prefix(1);
    return true;
}

// "hh:mm", "hh:mm:ss" or "hh:mm:ss.fff..." as a fraction of a day (24:00:00 is 1).
std::optional<double> readTimeOfDay(std::string_view& text)
{
    int hour = 0, minute = 0, second = 0;
    if (!readDigits(text, 2, hour) || !skip(text, ':') || !readDigits(text, 2, minute))
        return std::nullopt;
    double fraction = 0.0;
    if (skip(text, ':')) {
        if (!readDigits(text, 2, second))
            return std::nullopt;
        if (!text.empty() && (text.front() == '.' || text.front() == ',')) {
            std::size_t end = 1;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9')
                ++end;
            // Only the first digits matter to a double; the rest are read past.
            std::string digits = "0.";
            // from_chars needs a whole number, so the fraction digits get a "0." in front: ".5"
            // becomes "0.5".
            digits.append(text.substr(1, std::min<std::size_t>(end - 1, 17)));
            std::from_chars(digits.data(), digits.data() + digits.size(), fraction);
            text.remove_prefix(end);
        }
    }
    // 24:00 is allowed only exactly, as the end of a day, so 24:00:01 is rejected.
    if (hour > 24 || minute > 59 || second > 59 || (hour == 24 && (minute || second || fraction > 0.0)))
        return std::nullopt;
    // For example, "12:30:00.5" gives (43200 + 1800 + 0.5) / 86400, about 0.5208.
    return (hour * 3600.0 + minute * 60.0 + second + fraction) / 86400.0;
}

} // namespace

std::optional<double> readXlsxNumber(std::string_view text)
{
    // std::from_chars takes no leading plus sign, so plus signs are stripped here together with
    // the blanks.
    while (!text.empty() && (text.front() == ' ' || text.front() == '+'))
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ptr != text.data() + text.size())
        return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond what a double holds: infinite when the exponent is positive,
        // else as close to zero as makes no difference.
        const auto exponent = text.find_first_of("eE");
        const bool negative = text.front() == '-';
        // On out of range, from_chars leaves value unchanged, so only the signs decide: "1e999"
        // gives infinity and "-1e-999" gives -0.0.
        if (exponent != std::string_view::npos && exponent + 1 < text.size() && text[exponent + 1] != '-')
            return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return negative ? -0.0 : 0.0;
    }
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

std::optional<double> xlsxDateSerial(std::string_view text)
{
    if (!text.empty() && (text.front() == 'P' || (text.size() > 1 && text[0] == '-' && text[1] == 'P')))
        return daysFromIsoDuration(text);
    // A colon in third place means a bare time such as "10:59", and that time must use up the
    // whole text.
    if (text.size() >= 3 && text[2] == ':') {
        const auto time = readTimeOfDay(text);
        return time && text.empty() ? time : std::nullopt;
    }
    int year = 0, month = 0, day = 0;
    if (!readDigits(text, 4, year) || !skip(text, '-') || !readDigits(text, 2, month) || !skip(text, '-')
        || !readDigits(text, 2, day))
        return std::nullopt;
    double serial = 0.0;
    // QDate has no 29 February 1900, so that day and serial 0 are set here by hand.
    if (year == 1899 && month == 12 && day == 31) {
        serial = 0.0;
    } else if (year == 1900 && month == 2 && day == 29) {
        serial = 60.0;
    } else {
        const QDate date(year, month, day);
        if (!date.isValid() || year < 1900)
            return std::nullopt;
        serial = serialFromDate(date);
    }
    // A time after T or a blank adds its fraction of a day to the date's serial.
    if (skip(text, 'T') || skip(text, ' ')) {
        const auto time = readTimeOfDay(text);
        if (!time)
            return std::nullopt;
        serial += *time;
    }
    // A zone ("Z", "+01:00") is dropped: cells hold the wall-clock time.
    if (!text.empty() && text.front() != 'Z' && text.front() != '+' && text.front() != '-')
        return std::nullopt;
    return serial;
}

} // namespace duolex
