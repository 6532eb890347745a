#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace duolex {

struct XlsSettings;
struct XlsLinks;
class WorkbookSink;

// Reads the sheet substream that starts with its BOF record at `offset` into
// sheet `index` of the sink: the cells of a worksheet or macro sheet, nothing
// of a chart. Sheets of Excel 2.x to 4.0 carry settings records of their own
// (code page, formats), which apply to that sheet. `name` names the sheet in
// messages. When the sink wants formulas they are read too, against the
// workbook's `links` (the sheet adds its own links to a copy). Returns where
// the substream ends.
std::size_t readXlsSheet(const QByteArray& stream, std::size_t offset, const XlsSettings& settings,
                         const std::vector<std::uint32_t>& sharedStrings, int index, const QString& name,
                         bool readCells, WorkbookSink& sink, const XlsLinks* links = nullptr);

} // namespace duolex
