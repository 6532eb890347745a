#include "workbook/xls/xls_globals.h"

#include "common/failure.h"
#include "workbook/number_format.h"
#include "workbook/xls/biff_stream.h"

#include <unordered_map>

namespace duolex {
namespace {

void requireLength(const BiffRecord& record, std::size_t length, const char* what)
{
    if (record.data().size() < length)
        throw Failure(QStringLiteral("its %1 record at byte %2 is too short").arg(QLatin1String(what)).arg(record.offset));
}

// The text of a FORMAT or BOUNDSHEET record; `lengthBytes` is the width of
// its character count (1 or 2).
QString readRecordText(const XlsGlobals& globals, BiffCursor& cursor, int lengthBytes)
{
    const std::uint32_t length = lengthBytes == 1 ? cursor.u8() : cursor.u16();
    if (globals.biff8)
        return readBiff8String(cursor, length);
    std::string bytes;
    for (std::uint32_t i = 0; i < length; ++i)
        bytes += char(cursor.u8());
    return globals.codePage.decode(bytes);
}

void readSharedStrings(const BiffRecord& record, XlsGlobals& globals, WorkbookSink& sink)
{
    BiffCursor cursor(record);
    cursor.u32(); // total references
    const std::uint32_t unique = cursor.u32();
    globals.sharedStrings.reserve(std::min<std::uint32_t>(unique, 1u << 20));
    for (std::uint32_t i = 0; i < unique; ++i) {
        if (cursor.atEnd())
            throw Failure(QStringLiteral("its shared-string table promises %1 texts but holds %2").arg(unique).arg(i));
        const std::uint16_t length = cursor.u16();
        globals.sharedStrings.push_back(sink.addString(readBiff8String(cursor, length)));
    }
}

XlsSheetEntry readBoundSheet(const BiffRecord& record, const XlsGlobals& globals)
{
    requireLength(record, 8, "sheet");
    BiffCursor cursor(record);
    XlsSheetEntry entry;
    entry.offset = cursor.u32();
    cursor.u8(); // visibility
    switch (cursor.u8()) {
    case 0: entry.kind = SheetKind::Worksheet; break;
    case 1: entry.kind = SheetKind::Macro; break;
    case 2: entry.kind = SheetKind::Chart; break;
    default: entry.kind = SheetKind::Dialog; break; // dialog and module sheets
    }
    entry.name = readRecordText(globals, cursor, 1);
    return entry;
}

} // namespace

XlsGlobals readXlsGlobals(const QByteArray& stream, WorkbookSink& sink)
{
    BiffRecordReader reader(stream);
    BiffRecord record;
    if (!reader.next(record) || record.id != biff::kBof || record.data().size() < 4)
        throw Failure(QStringLiteral("its workbook stream does not start as an Excel workbook does"));
    XlsGlobals globals;
    const std::uint16_t version = readU16(record.data(), 0);
    if (version != biff::kBiff8 && version != biff::kBiff5)
        throw Failure(QStringLiteral("it is an Excel workbook of a version older than Excel 5, which Duolex does not read"));
    globals.biff8 = version == biff::kBiff8;

    std::unordered_map<std::uint16_t, XlsNumberStyle> customFormats;
    std::vector<std::uint16_t> cellFormats;
    while (reader.next(record) && record.id != biff::kEof) {
        switch (record.id) {
        case biff::kFilePass:
            throw Failure(QStringLiteral("the workbook is password-protected"));
        case biff::kCodePage:
            requireLength(record, 2, "code page");
            globals.codePage = XlsCodePage(readU16(record.data(), 0));
            break;
        case biff::kDateMode:
            requireLength(record, 2, "date system");
            globals.date1904 = readU16(record.data(), 0) == 1;
            break;
        case biff::kFormat: {
            requireLength(record, 3, "format");
            BiffCursor cursor(record);
            const std::uint16_t index = cursor.u16();
            const QByteArray code = readRecordText(globals, cursor, globals.biff8 ? 2 : 1).toUtf8();
            const std::string_view view(code.constData(), std::size_t(code.size()));
            customFormats[index] = isDateTimeFormatCode(view) ? XlsNumberStyle::Date : XlsNumberStyle::Number;
            break;
        }
        case biff::kXf:
            requireLength(record, 4, "cell format");
            cellFormats.push_back(readU16(record.data(), 2));
            break;
        case biff::kSst:
            readSharedStrings(record, globals, sink);
            break;
        case biff::kBoundSheet: {
            XlsSheetEntry entry = readBoundSheet(record, globals);
            if (entry.offset >= std::size_t(stream.size()))
                throw Failure(QStringLiteral("its sheet \"%1\" starts outside the workbook stream").arg(entry.name));
            sink.addSheet(entry.name, entry.kind);
            globals.sheets.push_back(std::move(entry));
            break;
        }
        default:
            break;
        }
    }
    globals.end = reader.position();
    for (std::uint16_t format : cellFormats) {
        const auto custom = customFormats.find(format);
        globals.cellStyles.push_back(custom != customFormats.end() ? custom->second
                                     : isDateTimeFormatId(format)  ? XlsNumberStyle::Date
                                                                   : XlsNumberStyle::Number);
    }
    if (globals.sheets.empty())
        throw Failure(QStringLiteral("the workbook lists no sheets"));
    return globals;
}

} // namespace duolex
