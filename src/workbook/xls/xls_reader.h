#pragma once

#include <QByteArray>

namespace duolex {

class WorkbookSink;

// Reads an Excel 97-2003 (BIFF8) or Excel 5/95 (BIFF5) workbook from its
// Workbook (or Book) stream: the globals first, then each sheet's cells.
void readXls(const QByteArray& stream, WorkbookSink& sink);

} // namespace duolex
