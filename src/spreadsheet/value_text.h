#pragma once

#include "workbook/cell_value.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace duolex {

// How cell values read as text in a locale, as the spreadsheet hands them out:
// numbers in general form with up to 15 significant digits, the locale's
// decimal separator and no grouping; dates in the short date form (always with
// a four-digit year, so that no two dates read alike), followed by the long
// time without its time zone when they have one; True and False; the usual
// error texts. Digits are ASCII digits in every locale, in numbers, dates and
// times alike, as the spreadsheet's own conversion gives them: a number then
// reads as the same digits stored as text, whatever the user's locale.
class CellTextFormat {
public:
    explicit CellTextFormat(const QLocale& locale);

    // The value's text, untrimmed.
    QString text(const CellValue& value) const;
    QString number(double value) const;
    // The same text written into `out`, which holds kNumberTextSize units: its length.
    static constexpr std::size_t kNumberTextSize = 64;
    std::size_t numberText(double value, char16_t* out) const;
    QString dateTime(double serial) const;
    // The current moment as the documents' headings show it.
    QString timestamp(const QDateTime& moment) const;

private:
    QLocale locale_;
    QString dateFormat_;
    QString timeFormat_;
    QString decimalPoint_;
    bool ownDigits_; // the locale writes digits of its own script

    QString withLatinDigits(const QString& text) const;
};

} // namespace duolex
