#include "workbook/xls/xls_reader.h"

#include "common/failure.h"

#include "workbook/workbook_sink.h"
#include "workbook/xls/xls_globals.h"
#include "workbook/xls/xls_sheet.h"

#include <utility>
#include <vector>

namespace duolex {

void readXls(const QByteArray& stream, WorkbookSink& sink)
{
    const XlsGlobals globals = readXlsGlobals(stream, sink);
    // Each part of the stream is read once: a sheet said to start inside the
    // globals or another sheet would have a damaged file read over and over.
    std::vector<std::pair<std::size_t, std::size_t>> read{{0, globals.end}};
    for (std::size_t i = 0; i < globals.sheets.size(); ++i) {
        const XlsSheetEntry& entry = globals.sheets[i];
        if (entry.kind != SheetKind::Worksheet && entry.kind != SheetKind::Macro)
            continue;
        for (const auto& [start, end] : read)
            if (entry.offset >= start && entry.offset < end)
                throw Failure(QStringLiteral("its sheet \"%1\" starts inside another part of the workbook stream")
                                  .arg(entry.name));
        read.emplace_back(entry.offset, readXlsSheet(stream, globals, int(i), sink));
    }
}

} // namespace duolex
