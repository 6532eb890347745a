#include "workbook/xls/xls_reader.h"

#include "workbook/workbook_sink.h"
#include "workbook/xls/xls_globals.h"
#include "workbook/xls/xls_sheet.h"

namespace duolex {

void readXls(const QByteArray& stream, WorkbookSink& sink)
{
    const XlsGlobals globals = readXlsGlobals(stream, sink);
    for (std::size_t i = 0; i < globals.sheets.size(); ++i) {
        const SheetKind kind = globals.sheets[i].kind;
        if (kind == SheetKind::Worksheet || kind == SheetKind::Macro)
            readXlsSheet(stream, globals, int(i), sink);
    }
}

} // namespace duolex
