#pragma once

#include <QByteArray>
#include <QString>

namespace duolex {

class WorkbookSink;

// Reads comma-separated values (RFC 4180; UTF-8 with or without a byte-order
// mark, other bytes read as Latin-1) into one sheet named `sheetName`. The
// separator is the comma unless the first record holds more semicolons or tabs.
// Fields are read as a spreadsheet opens them: numbers (with an optional
// exponent, percent sign or thousands commas), TRUE and FALSE, error texts and
// ISO dates become values of their kind; everything else is text.
void readCsv(const QByteArray& data, const QString& sheetName, WorkbookSink& sink);

} // namespace duolex
