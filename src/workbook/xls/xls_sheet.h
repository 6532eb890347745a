#pragma once

#include <QByteArray>

namespace duolex {

struct XlsGlobals;
class WorkbookSink;

// Reads the cells of sheet `index` (its substream starts at the offset the
// globals give) into the sink.
std::size_t readXlsSheet(const QByteArray& stream, const XlsGlobals& globals, int index, WorkbookSink& sink);

} // namespace duolex
