#pragma once

#include <QDate>
#include <QTime>
#include <optional>
#include <string_view>

namespace duolex {

// Dates are held as serial day numbers of the 1900 date system: 1 is
// 1900-01-01, 60 the 29 February 1900 that spreadsheets count although it never
// was, 61 is 1900-03-01; the fraction is the time of day. Workbooks in the 1904
// system are shifted by this many days when read.
inline constexpr double kDate1904Offset = 1462.0;
// The serial of 1 January 10000: spreadsheets show no day from there on.
inline constexpr double kSerialPastLastDay = 2958466.0;

// Whether a number under a date or time format shows as a date: a number of
// days counted from day zero of its workbook's date system (`dayZero`: 0, or
// kDate1904Offset in the 1904 system) that is neither negative nor past
// 31 December 9999. Excel shows any other as #### and hands out the number
// itself, under a time format too. Values that are not finite count as
// dates, for the workbook to hold as it holds every such value.
bool isShownAsDate(double days, double dayZero = 0.0);

// The calendar reading of a serial, as a spreadsheet shows it.
struct SerialDateTime {
    QDate date;              // invalid for the fictitious 29 February 1900
    QTime time;              // to the nearest second
    bool leapDay1900 = false; // serial 60
    bool hasDate = false;     // false for a time of day alone (serial below 1)
    bool hasTime = false;     // false for a whole day number
};

// Nothing for serials outside years 100 to 9999 or not finite.
std::optional<SerialDateTime> splitSerial(double serial);

// An ISO 8601 date and time of day as spreadsheet files store them:
// "2013-11-07", "2013-11-07T12:30:00", fractions of a second and a zone
// suffix allowed; years of more than four digits, and years before year 1
// with a minus sign ("-0001" is 1 BC, as in QDate and LibreOffice).
struct IsoDateTime {
    QDate date;
    double time = 0.0; // the fraction of the day
};
std::optional<IsoDateTime> readIsoDateTime(std::string_view text);

// The serial of such a date and time: its day's serial, the time added.
double serialFromDateTime(const IsoDateTime& moment);

// ISO 8601 durations as ods stores times of day: "PT12H30M00S" gives 0.5208...
std::optional<double> daysFromIsoDuration(std::string_view text);

// Serial of a calendar date in the 1900 system (with its leap-year quirk).
double serialFromDate(const QDate& date);

} // namespace duolex
