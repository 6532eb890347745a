#include "workbook/xls/xls_reader.h"

#include "common/failure.h"
#include "workbook/workbook_sink.h"
#include "workbook/xls/xls_globals.h"
#include "workbook/xls/xls_sheet.h"

#include <iterator>
#include <map>

namespace duolex {

void readXls(const QByteArray& stream, WorkbookSink& sink)
{
    const XlsGlobals globals = readXlsGlobals(stream, sink);
    // Each part of the stream is read once. A damaged file whose sheets start
    // inside the globals or another sheet, or run on into one another, would
    // otherwise be read over and over: refused when a sheet starts inside a
    // part already read, or when the sheets together read more than the stream.
    std::map<std::size_t, std::size_t> read{{0, globals.end}}; // start -> end
    std::size_t sheetBytes = 0;
    for (std::size_t i = 0; i < globals.sheets.size(); ++i) {
        const XlsSheetEntry& entry = globals.sheets[i];
        if (entry.kind != SheetKind::Worksheet && entry.kind != SheetKind::Macro)
            continue;
        const auto after = read.upper_bound(entry.offset);
        if (after != read.begin() && entry.offset < std::prev(after)->second)
            throw Failure(QStringLiteral("its sheet \"%1\" starts inside another part of the workbook stream")
                              .arg(entry.name));
        const std::size_t end = readXlsSheet(stream, globals, int(i), sink);
        sheetBytes += end - entry.offset;
        if (sheetBytes > std::size_t(stream.size()))
            throw Failure(QStringLiteral("its sheet \"%1\" runs into another part of the workbook stream")
                              .arg(entry.name));
        read.emplace(entry.offset, end);
    }
}

} // namespace duolex
