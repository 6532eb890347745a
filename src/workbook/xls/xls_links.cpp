#include "workbook/xls/xls_links.h"

#include "common/failure.h"
#include "workbook/xls/xls_text.h"

namespace duolex {
namespace {

constexpr std::uint16_t kSelfMarker = 0x0401;   // SUPBOOK of the workbook itself
constexpr std::uint16_t kAddInsMarker = 0x3A01; // SUPBOOK of the add-ins' functions

// A name's text, Excel 5/95 and older in the code page.
QString readNameText(BiffCursor& cursor, std::uint32_t length, BiffVersion version, const XlsCodePage& codePage)
{
    if (version == BiffVersion::Biff8)
        return readBiff8String(cursor, length);
    return readByteString(cursor, length, codePage);
}

// The workbook an Excel 5/95 EXTERNSHEET names after its encoding mark: the
// characters below a space that stand for the parts of a path dropped, the
// document (in brackets when a sheet follows) and the sheet split apart.
void splitDocument(const QString& encoded, QString& document, QString& sheet)
{
    QString text;
    for (const QChar ch : encoded)
        if (ch.unicode() >= 0x20)
            text += ch;
    const qsizetype open = text.indexOf(QLatin1Char('['));
    const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
    if (open >= 0 && close > open) {
        document = text.mid(open + 1, close - open - 1);
        sheet = text.mid(close + 1);
    } else {
        document = text;
        sheet.clear();
    }
}

} // namespace

QString builtInName(std::uint32_t code)
{
    static const char* const kNames[] = {"Consolidate_Area", "Auto_Open",   "Auto_Close",      "Extract",
                                         "Database",         "Criteria",    "Print_Area",      "Print_Titles",
                                         "Recorder",         "Data_Form",   "Auto_Activate",   "Auto_Deactivate",
                                         "Sheet_Title",      "_FilterDatabase"};
    if (code < std::size(kNames))
        return QLatin1String(kNames[code]);
    return {};
}

bool XlsLinks::read(const BiffRecord& record, BiffVersion version, const XlsCodePage& codePage)
{
    switch (record.id) {
    case biff::kName:
    case biff::kName3:
        readName(record, version, codePage);
        return true;
    case biff::kSupBook:
        if (version != BiffVersion::Biff8)
            return false;
        readSupBook(record);
        return true;
    case biff::kExternSheet:
        readExternSheet(record, version, codePage);
        return true;
    case biff::kExternName:
    case biff::kExternName3:
        readExternName(record, version, codePage);
        return true;
    default:
        return false;
    }
}

void XlsLinks::readName(const BiffRecord& record, BiffVersion version, const XlsCodePage& codePage)
{
    names.emplace_back();
    XlsDefinedName& entry = names.back();
    try {
        BiffCursor cursor(record);
        std::uint16_t flags = 0;
        std::uint32_t length = 0;
        switch (version) {
        case BiffVersion::Biff8:
        case BiffVersion::Biff5: {
            flags = cursor.u16();
            cursor.u8(); // keyboard shortcut
            length = cursor.u8();
            cursor.skip(4); // formula size, EXTERNSHEET index
            const std::uint16_t sheet = cursor.u16();
            cursor.skip(4); // menu, description, help and status texts' sizes
            entry.sheet = int(sheet) - 1;
            break;
        }
        case BiffVersion::Biff3:
        case BiffVersion::Biff4:
            flags = cursor.u16();
            cursor.u8();
            length = cursor.u8();
            cursor.skip(2);
            break;
        case BiffVersion::Biff2:
            return; // names of Excel 2.x keep their place, unread
        }
        const QString text = readNameText(cursor, length, version, codePage);
        // A built-in name stores its code as its one character.
        if ((flags & 0x0020) && !text.isEmpty())
            entry.name = builtInName(text.front().unicode());
        if (entry.name.isEmpty())
            entry.name = text;
    } catch (const Failure&) {
    }
}

void XlsLinks::readSupBook(const BiffRecord& record)
{
    books.emplace_back();
    XlsLinkedBook& book = books.back();
    try {
        BiffCursor cursor(record);
        const std::uint16_t sheetCount = cursor.u16();
        const std::uint16_t marker = cursor.u16();
        if (marker == kSelfMarker) {
            book.kind = XlsLinkedBook::Kind::Self;
            return;
        }
        if (marker == kAddInsMarker) {
            book.kind = XlsLinkedBook::Kind::AddIns;
            return;
        }
        book.number = ++externalBooks;
        book.document = readBiff8String(cursor, marker);
        for (std::uint16_t i = 0; i < sheetCount; ++i)
            book.sheets.push_back(readBiff8String(cursor, cursor.u16()));
    } catch (const Failure&) {
    }
}

int XlsLinks::selfBook()
{
    for (std::size_t i = 0; i < books.size(); ++i)
        if (books[i].kind == XlsLinkedBook::Kind::Self)
            return int(i);
    books.emplace_back();
    books.back().kind = XlsLinkedBook::Kind::Self;
    return int(books.size() - 1);
}

void XlsLinks::readExternSheet(const BiffRecord& record, BiffVersion version, const XlsCodePage& codePage)
{
    try {
        BiffCursor cursor(record);
        if (version == BiffVersion::Biff8) {
            const std::uint16_t count = cursor.u16();
            for (std::uint32_t i = 0; i < count; ++i) {
                XlsSheetSpan span;
                span.book = cursor.u16();
                span.first = std::int16_t(cursor.u16());
                span.last = std::int16_t(cursor.u16());
                spans.push_back(span);
            }
            return;
        }
        // Excel 5/95 and older: one record per entry, in the sheet whose
        // formulas use it; the first of a sheet's replaces the globals' ones.
        if (!localSpans) {
            spans.clear();
            books.clear();
            externalBooks = 0;
            localSpans = true;
        }
        spans.emplace_back();
        const std::uint8_t length = cursor.u8();
        const QString text = readByteString(cursor, length, codePage);
        XlsSheetSpan& span = spans.back();
        const char16_t mark = text.isEmpty() ? 0 : text.front().unicode();
        if (mark == 0x02 || mark == 0x03 || mark == 0x04) {
            // The sheet itself, one of its workbook (by name) or the workbook:
            // the formulas' tokens name the sheets of their own workbook by
            // number.
            span.book = selfBook();
            span.first = span.last = mark == 0x04 ? XlsSheetSpan::kWholeBook : 0;
            return;
        }
        QString document;
        QString sheet;
        splitDocument(mark == 0x01 ? text.mid(1) : text, document, sheet);
        books.emplace_back();
        XlsLinkedBook& book = books.back();
        span.book = int(books.size() - 1);
        if (document == QLatin1String(":")) {
            book.kind = XlsLinkedBook::Kind::AddIns;
            return;
        }
        // Each document once: its sheets follow in the records that name it.
        for (std::size_t i = 0; i + 1 < books.size(); ++i) {
            if (books[i].kind == XlsLinkedBook::Kind::External && books[i].document == document) {
                book.number = books[i].number;
                break;
            }
        }
        if (book.number == 0)
            book.number = ++externalBooks;
        book.document = document;
        if (sheet.isEmpty()) {
            span.first = span.last = XlsSheetSpan::kWholeBook;
        } else {
            book.sheets.push_back(sheet);
            span.first = span.last = 0;
        }
    } catch (const Failure&) {
    }
}

void XlsLinks::readExternName(const BiffRecord& record, BiffVersion version, const XlsCodePage& codePage)
{
    if (books.empty())
        return;
    XlsLinkedBook& book = books.back();
    book.names.emplace_back();
    XlsDefinedName& entry = book.names.back();
    try {
        BiffCursor cursor(record);
        if (version <= BiffVersion::Biff4) {
            // Excel 2.x to 4.0: flags (one byte in 2.x), then the name.
            if (version != BiffVersion::Biff2)
                cursor.u8();
            cursor.u8();
            const std::uint8_t length = cursor.u8();
            entry.name = readByteString(cursor, length, codePage);
            return;
        }
        const std::uint16_t flags = cursor.u16();
        const std::uint16_t sheet = cursor.u16(); // one-based, of an external workbook's name
        cursor.u16();
        const std::uint8_t length = cursor.u8();
        const QString text = readNameText(cursor, length, version, codePage);
        if ((flags & 0x0001) && !text.isEmpty())
            entry.name = builtInName(text.front().unicode());
        if (entry.name.isEmpty())
            entry.name = text;
        if (book.kind == XlsLinkedBook::Kind::External && (flags & 0x0018) == 0)
            entry.sheet = int(sheet) - 1;
    } catch (const Failure&) {
    }
}

} // namespace duolex
