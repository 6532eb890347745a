#pragma once

#include "workbook/workbook_sink.h"
#include "workbook/xls/xls_text.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace duolex {

// What a cell's format makes of a number.
enum class XlsNumberStyle : unsigned char { Number, Date, Boolean };

struct XlsSheetEntry {
    QString name;
    std::uint32_t offset = 0; // of the sheet's BOF record in the stream
    SheetKind kind = SheetKind::Worksheet;
};

// The workbook globals substream: versions, texts and formats the sheets use.
struct XlsGlobals {
    bool biff8 = true;
    bool date1904 = false;
    XlsCodePage codePage;
    std::vector<XlsNumberStyle> cellStyles; // by XF index
    std::vector<std::uint32_t> sharedStrings; // sink ids by SST index
    std::vector<XlsSheetEntry> sheets;        // in workbook order
    std::size_t end = 0;                      // where the globals end in the stream
};

// Reads the globals at the start of the stream; the sheet names go to the sink
// as they are listed, the shared strings into its text pool.
XlsGlobals readXlsGlobals(const QByteArray& stream, WorkbookSink& sink);

} // namespace duolex
