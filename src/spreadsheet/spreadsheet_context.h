#pragma once

#include "common/reporting.h"
#include "workbook/libreoffice_converter.h"

namespace duolex {

class SpreadsheetWindowHost;

// What the spreadsheet application needs of the program that runs it: where
// its messages and password questions go (with the error traps'
// bookkeeping), which LibreOffice converts the formats we have no reader
// for, and the windows that show an instance and let the user pick cells in
// it (none in a program without windows, where those operations fail with a
// clear message). Each program's main() makes one (the windows' context is
// one); tests make their own.
struct SpreadsheetContext {
    Reporting reporting;
    LibreOffice libreOffice;
    SpreadsheetWindowHost* windowHost = nullptr; // not owned; set while the windows live
};

} // namespace duolex
