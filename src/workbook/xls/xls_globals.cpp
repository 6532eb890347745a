#include "workbook/xls/xls_globals.h"

#include "common/failure.h"
#include "workbook/number_format.h"

#include <limits>

namespace duolex {
namespace {

void requireLength(const BiffRecord& record, std::size_t length, const char* what)
{
    if (record.data().size() < length)
        throw Failure(QStringLiteral("its %1 record at byte %2 is too short").arg(QLatin1String(what)).arg(record.offset));
}

// The text of a FORMAT or BOUNDSHEET record; `lengthBytes` is the width of
// its character count (1 or 2).
QString readRecordText(const XlsSettings& settings, BiffCursor& cursor, int lengthBytes)
{
    const std::uint32_t length = lengthBytes == 1 ? cursor.u8() : cursor.u16();
    if (settings.version == BiffVersion::Biff8)
        return readBiff8String(cursor, length);
    return readByteString(cursor, length, settings.codePage);
}

// The table promises a number of texts, but Excel reads the texts the table
// holds: the count is a hint, wrong in files that Excel and LibreOffice open.
// Texts past the promised number that are cut short end the table.
void readSharedStrings(const BiffRecord& record, XlsGlobals& globals, WorkbookSink& sink)
{
    BiffCursor cursor(record);
    cursor.u32(); // total references
    const std::uint32_t promised = cursor.u32();
    for (std::uint32_t i = 0; !cursor.atEnd(); ++i) {
        QString text;
        try {
            const std::uint16_t length = cursor.u16();
            text = readBiff8String(cursor, length);
        } catch (const Failure&) {
            if (i < promised)
                throw;
            break;
        }
        globals.sharedStrings.push_back(sink.addString(std::move(text)));
    }
}

XlsSheetEntry readBoundSheet(const BiffRecord& record, const XlsSettings& settings)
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
    entry.name = readRecordText(settings, cursor, 1);
    return entry;
}

} // namespace

void XlsFormats::addFormat(const BiffRecord& record, const XlsCodePage& codePage)
{
    BiffCursor cursor(record);
    std::uint16_t index = 0;
    QString code;
    // The record is at least as long as what comes before the characters:
    // Excel 2.x and 3.0 write only their count (the code "0" takes two bytes).
    switch (version_) {
    case BiffVersion::Biff2:
    case BiffVersion::Biff3:
    case BiffVersion::Biff4:
        // Numbered in the order they come; BIFF4 keeps two unused bytes first.
        if (version_ == BiffVersion::Biff4 && record.id == biff::kFormat) {
            requireLength(record, 3, "format");
            cursor.skip(2);
        }
        requireLength(record, 1, "format");
        index = formatCount_++;
        code = readByteString(cursor, cursor.u8(), codePage);
        break;
    case BiffVersion::Biff5:
        requireLength(record, 3, "format");
        index = cursor.u16();
        code = readByteString(cursor, cursor.u8(), codePage);
        break;
    case BiffVersion::Biff8:
        requireLength(record, 5, "format");
        index = cursor.u16();
        code = readBiff8String(cursor, cursor.u16());
        break;
    }
    const QByteArray utf8 = code.toUtf8();
    prepare();
    formatDates_[index] = isDateTimeFormatCode(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

void XlsFormats::addCellFormat(const BiffRecord& record)
{
    const std::string_view data = record.data();
    std::uint16_t format;
    switch (record.id) {
    case biff::kXf2:
        requireLength(record, 3, "cell format");
        format = std::uint8_t(data[2]) & 0x3F;
        break;
    case biff::kXf3:
    case biff::kXf4:
        requireLength(record, 2, "cell format");
        format = std::uint8_t(data[1]);
        break;
    default:
        requireLength(record, 4, "cell format");
        format = readU16(data, 2);
        break;
    }
    prepare();
    cellFormats_.push_back(format);
}

void XlsFormats::prepare()
{
    if (!formatDates_.empty())
        return;
    formatDates_.resize(std::size_t(std::numeric_limits<std::uint16_t>::max()) + 1);
    for (std::size_t format = 0; format < formatDates_.size(); ++format)
        formatDates_[format] = builtInDate(std::uint16_t(format));
}

bool XlsFormats::builtInDate(std::uint16_t format) const
{
    // Excel 5 and later leave the built-in formats out of the file; before,
    // every format a cell uses is written.
    return (version_ == BiffVersion::Biff5 || version_ == BiffVersion::Biff8) && isDateTimeFormatId(format);
}

bool readSettingRecord(const BiffRecord& record, XlsSettings& settings)
{
    switch (record.id) {
    case biff::kFilePass:
        if (settings.decrypted)
            return true;
        throw Failure(QStringLiteral("the workbook is password-protected in a way Duolex cannot decrypt"));
    case biff::kCodePage:
        requireLength(record, 2, "code page");
        settings.codePage = XlsCodePage(readU16(record.data(), 0));
        settings.codePageNamed = true;
        return true;
    case biff::kDateMode:
        requireLength(record, 2, "date system");
        settings.date1904 = readU16(record.data(), 0) == 1;
        return true;
    case biff::kFont:
        // Excel 5/95 files without a code page of their own are read in the
        // one their fonts' character set stands for (Cyrillic, Greek, ...).
        if (settings.version == BiffVersion::Biff5 && !settings.codePageNamed && record.data().size() > 12) {
            if (const auto codePage = codePageOfCharset(std::uint8_t(record.data()[12]))) {
                settings.codePage = XlsCodePage(*codePage);
                settings.codePageNamed = true;
            }
        }
        return true;
    case biff::kFormat:
    case biff::kFormat2:
        settings.formats.addFormat(record, settings.codePage);
        return true;
    case biff::kXf:
    case biff::kXf2:
    case biff::kXf3:
    case biff::kXf4:
        settings.formats.addCellFormat(record);
        return true;
    default:
        return false;
    }
}

XlsGlobals readXlsGlobals(const QByteArray& stream, BiffVersion version, WorkbookSink& sink, bool decrypted)
{
    BiffRecordReader reader(stream);
    BiffRecord record;
    reader.next(record); // the BOF
    XlsGlobals globals(version);
    globals.settings.decrypted = decrypted;
    const bool formulas = sink.formulasWanted();
    while (reader.next(record) && record.id != biff::kEof) {
        if (readSettingRecord(record, globals.settings))
            continue;
        if (formulas && globals.links.read(record, version, globals.settings.codePage))
            continue;
        if (record.id == biff::kSst && version == BiffVersion::Biff8) {
            readSharedStrings(record, globals, sink);
        } else if (record.id == biff::kBoundSheet) {
            XlsSheetEntry entry = readBoundSheet(record, globals.settings);
            if (entry.offset >= std::size_t(stream.size()))
                throw Failure(QStringLiteral("its sheet \"%1\" starts outside the workbook stream").arg(entry.name));
            sink.addSheet(entry.name, entry.kind);
            if (formulas)
                globals.links.sheets.push_back(entry.name);
            globals.sheets.push_back(std::move(entry));
        }
    }
    globals.end = reader.position();
    if (globals.sheets.empty())
        throw Failure(QStringLiteral("the workbook lists no sheets"));
    return globals;
}

} // namespace duolex
