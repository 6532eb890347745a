#include "workbook/xls/xls_reader.h"

#include "common/failure.h"
#include "workbook/workbook_sink.h"
#include "workbook/xls/biff_stream.h"
#include "workbook/xls/xls_globals.h"
#include "workbook/xls/xls_sheet.h"

#include <iterator>
#include <map>

namespace duolex {
namespace {

SheetKind kindOf(std::uint16_t substreamType)
{
    switch (substreamType) {
    case biff::kChartSubstream: return SheetKind::Chart;
    case biff::kMacroSubstream: return SheetKind::Macro;
    default: return SheetKind::Worksheet;
    }
}

bool hasCells(SheetKind kind) { return kind == SheetKind::Worksheet || kind == SheetKind::Macro; }

const std::vector<std::uint32_t> kNoSharedStrings;

// Excel 5 and later: the globals, then each sheet where they say it starts.
void readWorkbook(const QByteArray& stream, BiffVersion version, WorkbookSink& sink, bool decrypted)
{
    const XlsGlobals globals = readXlsGlobals(stream, version, sink, decrypted);
    // Each part of the stream is read once. A damaged file whose sheets start
    // inside the globals or another sheet, or run on into one another, would
    // otherwise be read over and over: refused when a sheet starts inside a
    // part already read, or when the sheets together read more than the stream.
    std::map<std::size_t, std::size_t> read{{0, globals.end}}; // start -> end
    std::size_t sheetBytes = 0;
    for (std::size_t i = 0; i < globals.sheets.size(); ++i) {
        const XlsSheetEntry& entry = globals.sheets[i];
        if (!hasCells(entry.kind))
            continue;
        const auto after = read.upper_bound(entry.offset);
        if (after != read.begin() && entry.offset < std::prev(after)->second)
            throw Failure(QStringLiteral("its sheet \"%1\" starts inside another part of the workbook stream")
                              .arg(entry.name));
        const std::size_t end = readXlsSheet(stream, entry.offset, globals.settings, globals.sharedStrings, int(i),
                                             entry.name, true, sink, &globals.links);
        sheetBytes += end - entry.offset;
        if (sheetBytes > std::size_t(stream.size()))
            throw Failure(QStringLiteral("its sheet \"%1\" runs into another part of the workbook stream")
                              .arg(entry.name));
        read.emplace(entry.offset, end);
    }
}

// An Excel 4.0 workbook: its few settings, then each sheet in turn, BOF to
// EOF, announced by a header with its name; the workbook's EOF closes all.
void readBundle(const QByteArray& stream, WorkbookSink& sink)
{
    XlsSettings settings(BiffVersion::Biff4);
    BiffRecordReader reader(stream);
    BiffRecord record;
    reader.next(record); // the workbook's BOF
    QString announced;
    bool hasName = false;
    int index = 0;
    while (reader.next(record) && record.id != biff::kEof) {
        if (record.id == biff::kSheetHeader) {
            if (record.data().size() < 5)
                throw Failure(QStringLiteral("its sheet header at byte %1 is too short").arg(record.offset));
            BiffCursor cursor(record);
            cursor.u32(); // the length of the sheet that follows
            announced = readByteString(cursor, cursor.u8(), settings.codePage);
            hasName = true;
        } else if (isBofId(record.id)) {
            const auto bof = readBof(record);
            const SheetKind kind = bof ? kindOf(bof->type) : SheetKind::Worksheet;
            const QString name = hasName ? announced : QStringLiteral("Sheet%1").arg(index + 1);
            sink.addSheet(name, kind);
            const std::size_t end =
                readXlsSheet(stream, record.offset, settings, kNoSharedStrings, index, name, hasCells(kind), sink);
            reader = BiffRecordReader(stream, end);
            hasName = false;
            ++index;
        } else {
            readSettingRecord(record, settings);
        }
    }
    if (index == 0)
        throw Failure(QStringLiteral("the workbook lists no sheets"));
}

} // namespace

void readXls(const QByteArray& stream, const QString& bookName, WorkbookSink& sink, bool decrypted)
{
    BiffRecordReader reader(stream);
    BiffRecord first;
    if (!reader.next(first) || !isBofId(first.id))
        throw Failure(QStringLiteral("its workbook stream does not start as an Excel workbook does"));
    const auto bof = readBof(first);
    if (!bof)
        throw Failure(QStringLiteral("its workbook stream is of an Excel version Duolex does not know"));
    switch (bof->type) {
    case biff::kGlobalsSubstream:
        if (bof->version >= BiffVersion::Biff5)
            return readWorkbook(stream, bof->version, sink, decrypted);
        break;
    case biff::kWorkbookSubstream4:
        if (bof->version == BiffVersion::Biff4)
            return readBundle(stream, sink);
        throw Failure(QStringLiteral("it is an Excel workspace, which names workbooks but holds none of their cells"));
    case biff::kWorksheetSubstream:
    case biff::kMacroSubstream:
    case biff::kChartSubstream: {
        // A file of one sheet, which Excel names after the file.
        const SheetKind kind = kindOf(bof->type);
        const XlsSettings settings(bof->version);
        sink.addSheet(bookName, kind);
        readXlsSheet(stream, 0, settings, kNoSharedStrings, 0, bookName, hasCells(kind), sink);
        return;
    }
    default:
        break;
    }
    throw Failure(QStringLiteral("its workbook stream does not start as an Excel workbook does"));
}

bool looksLikeBiffStream(const QByteArray& head)
{
    if (head.size() < 8)
        return false;
    BiffRecord record;
    record.id = readU16(std::string_view(head.constData(), 2), 0);
    const std::size_t length = readU16(std::string_view(head.constData() + 2, 2), 0);
    if (!isBofId(record.id) || length < 4 || length > 20 || std::size_t(head.size()) < 4 + length)
        return false;
    record.segments.emplace_back(head.constData() + 4, length);
    const auto bof = readBof(record);
    if (!bof)
        return false;
    switch (bof->type) {
    case biff::kGlobalsSubstream:
    case biff::kWorksheetSubstream:
    case biff::kChartSubstream:
    case biff::kMacroSubstream:
    case biff::kWorkbookSubstream4:
        return true;
    default:
        return false;
    }
}

} // namespace duolex
