#pragma once

#include <QByteArray>
#include <QString>

namespace duolex {

class WorkbookSink;

// Reads an Excel workbook stream of any version: Excel 97-2003 (BIFF8) and
// 5/95 (BIFF5) workbooks from their Workbook or Book stream, Excel 4.0
// workbooks (BIFF4W, every sheet in the one stream), and the single-sheet
// files of Excel 2.x, 3.0 and 4.0 (BIFF2 to BIFF4), whose one sheet takes
// `bookName`, as Excel names it after the file. A stream that was
// `decrypted` keeps its FILEPASS record, which is then passed over.
void readXls(const QByteArray& stream, const QString& bookName, WorkbookSink& sink, bool decrypted = false);

// Whether the bytes start as a bare workbook stream does, outside any
// container (the files of Excel 2.x to 4.0): a BOF record of a known version.
bool looksLikeBiffStream(const QByteArray& head);

} // namespace duolex
