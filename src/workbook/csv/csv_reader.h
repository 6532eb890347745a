#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace duolex {

class WorkbookSink;

// Reads comma-separated values (RFC 4180) from the device, from its position
// on, into one sheet named `sheetName`. The encoding and the separator are
// found by a first pass (see surveyCsv: UTF-8 unless a mark says UTF-16, or
// the file is in an 8-bit code page, read as Windows-1252), so the device
// must be able to seek. The file is read in pieces of a megabyte and each
// field is held only up to kMaxCellTextLength characters, so that memory
// follows what the sheet holds, whatever the size of the file or of one
// field. Fields are read as a spreadsheet opens them: numbers (with an
// optional exponent, percent sign or thousands commas), TRUE and FALSE, error
// texts and ISO dates become values of their kind; everything else is text.
// A file holding the character NUL is refused as not a text file.
void readCsv(QIODevice& device, const QString& sheetName, WorkbookSink& sink);
void readCsv(const QByteArray& data, const QString& sheetName, WorkbookSink& sink);

} // namespace duolex
