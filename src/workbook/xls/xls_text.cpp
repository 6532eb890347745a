/*
 * Turns the byte strings of a workbook stream into text. Byte texts are decoded through a code
 * page number: codePageFor maps that number to a converter name, XlsCodePage creates the decoder
 * on first use and keeps it, and falls back to Latin-1 when the converter cannot be made. Three
 * Macintosh pages are Mac OS Roman with a few bytes replaced after decoding. BIFF8 strings carry
 * their own flags instead, and the character width may change at each CONTINUE segment. Formatting
 * runs and phonetic data that follow the characters are skipped. codePageOfCharset maps a font
 * charset to a code page number.
 */
#include "workbook/xls/xls_text.h"

#include "common/failure.h"
#include "workbook/xls/biff_stream.h"

#include <string>

namespace duolex {
namespace {

// Macintosh code pages that differ from Mac OS Roman in a few places only:
// the byte and the character it stands for there.
struct Difference {
    unsigned char byte;
    char16_t character;
};
constexpr Difference kIcelandic[] = {{0xA0, 0x00DD}, {0xDC, 0x00D0}, {0xDD, 0x00F0},
                                     {0xDE, 0x00DE}, {0xDF, 0x00FE}, {0xE0, 0x00FD}};
constexpr Difference kRomanian[] = {{0xAE, 0x0102}, {0xAF, 0x0218}, {0xBE, 0x0103},
                                    {0xBF, 0x0219}, {0xDE, 0x021A}, {0xDF, 0x021B}};
constexpr Difference kCroatian[] = {{0xA9, 0x0160}, {0xAE, 0x017D}, {0xB4, 0x2206}, {0xB9, 0x0161}, {0xBE, 0x017E},
                                    {0xC6, 0x0106}, {0xC8, 0x010C}, {0xD0, 0x0110}, {0xD8, 0xF8FF}, {0xD9, 0x00A9},
                                    {0xDE, 0x00C6}, {0xDF, 0x00BB}, {0xE0, 0x2013}, {0xE6, 0x0107}, {0xE8, 0x010D},
                                    {0xF0, 0x0111}, {0xF9, 0x03C0}, {0xFA, 0x00CB}, {0xFD, 0x00CA}, {0xFE, 0x00E6}};

// A page with no differences is its converter alone; differenceCount stays 0, so decode skips the
// replacement pass.
struct CodePage {
    const char* decoder;                 // the converter's name
    const Difference* differences = nullptr; // applied over it, byte by byte
    std::size_t differenceCount = 0;
};

// N is taken from the array's type, so the count handed on always matches the table's entries.
template <std::size_t N>
CodePage macRomanWith(const Difference (&differences)[N])
{
    return {"macintosh", differences, N};
}

// Any number not listed, 1252 included, goes to windows-1252 through the default branch. 1200 does
// not come here, because decode handles it first.
CodePage codePageFor(std::uint16_t codePage)
{
    switch (codePage) {
    case 367: return {"US-ASCII"};
    case 437: return {"IBM437"};
    case 720: return {"IBM720"};
    case 737: return {"IBM737"};
    case 775: return {"IBM775"};
    case 850: return {"IBM850"};
    case 852: return {"IBM852"};
    case 855: return {"IBM855"};
    case 857: return {"IBM857"};
    case 858: return {"IBM00858"};
    case 860: return {"IBM860"};
    case 861: return {"IBM861"};
    case 862: return {"IBM862"};
    case 863: return {"IBM863"};
    case 864: return {"IBM864"};
    case 865: return {"IBM865"};
    case 866: return {"IBM866"};
    case 869: return {"IBM869"};
    case 874: return {"windows-874"};
    case 932: return {"windows-31j"};
    case 936: return {"GBK"};
    case 949: return {"windows-949"};
    case 950: return {"windows-950"};
    case 1250: return {"windows-1250"};
    case 1251: return {"windows-1251"};
    case 1253: return {"windows-1253"};
    case 1254: return {"windows-1254"};
    case 1255: return {"windows-1255"};
    case 1256: return {"windows-1256"};
    case 1257: return {"windows-1257"};
    case 1258: return {"windows-1258"};
    // The Macintosh family (Excel for the Mac): Roman and its regional
    // variants, and the East Asian ones, which are the Windows sets in all
    // that matters for cell text.
    case 10000:
    case 32768: return {"macintosh"};
    case 10001: return {"Shift_JIS"};
    case 10002: return {"Big5"};
    case 10003: return {"EUC-KR"};
    case 10006: return {"x-mac-greek"};
    case 10007:
    case 10017: return {"x-mac-cyrillic"}; // Mac Ukrainian became part of Mac Cyrillic
    case 10008: return {"GB2312"};
    case 10010: return macRomanWith(kRomanian);
    case 10029: return {"x-mac-centraleurroman"};
    case 10079: return macRomanWith(kIcelandic);
    case 10081: return {"x-mac-turkish"};
    case 10082: return macRomanWith(kCroatian);
    case 65000: return {"UTF-7"};
    case 65001: return {"UTF-8"};
    default: return {"windows-1252"}; // 1252 itself, 32769 (its old number) and any we do not know
    }
}

} // namespace

// Charsets not listed give nullopt rather than a guessed page, so charset 0, for example, yields
// no code page.
std::optional<std::uint16_t> codePageOfCharset(std::uint8_t charset)
{
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return std::nullopt;
    }
}

XlsCodePage::XlsCodePage(std::uint16_t codePage) : codePage_(codePage) {}

QString XlsCodePage::decode(std::string_view bytes) const
{
    // Two bytes make each character, and the halving drops an odd last byte: 5 bytes give 2
    // characters.
    if (codePage_ == 1200) // UTF-16 little-endian
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), qsizetype(bytes.size() / 2));
    const CodePage page = codePageFor(codePage_);
    // The decoder is made on first use and kept. When Qt does not know the converter name, the
    // decoder is dropped and the bytes are read as Latin-1 instead.
    if (!decoder_) {
        decoder_ = std::make_unique<QStringDecoder>(page.decoder);
        if (!decoder_->isValid())
            decoder_.reset();
    }
    if (!decoder_)
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    QString text = decoder_->decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    // Replacements are made only when the decoder gave exactly one character per byte, so position
    // i in the text matches byte i. For Icelandic, byte 0xA0 then becomes U+00DD.
    if (page.differenceCount > 0 && text.size() == qsizetype(bytes.size())) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            // No difference table lists a byte below 0x80, so only high bytes are searched.
            for (std::size_t d = 0; byte >= 0x80 && d < page.differenceCount; ++d)
                if (page.differences[d].byte == byte)
                    text[qsizetype(i)] = QChar(page.differences[d].character);
        }
    }
    return text;
}

QString readByteString(BiffCursor& cursor, std::uint32_t length, const XlsCodePage& codePage)
{
    std::string bytes;
    // At most this segment's remaining size is reserved, so a large claimed length does not cause
    // a large allocation up front.
    bytes.reserve(std::min<std::size_t>(length, cursor.remainingInSegment()));
    for (std::uint32_t i = 0; i < length; ++i)
        bytes += char(cursor.u8());
    return codePage.decode(bytes);
}

QString readBiff8String(BiffCursor& cursor, std::uint32_t length)
{
    // Bit 0 means two-byte characters, bit 2 means a phonetic block size follows, and bit 3 means
    // a formatting run count follows. Both counts come before the characters.
    const std::uint8_t flags = cursor.u8();
    const std::uint16_t runs = (flags & 0x08) ? cursor.u16() : 0;
    const std::uint32_t phonetic = (flags & 0x04) ? cursor.u32() : 0;
    bool wide = flags & 0x01;

    QString text(qsizetype(length), Qt::Uninitialized);
    std::uint32_t done = 0;
    while (done < length) {
        if (cursor.remainingInSegment() == 0) {
            // The characters run on into the next CONTINUE record, which starts
            // with its own width flag.
            if (!cursor.nextSegment())
                throw Failure(QStringLiteral("a text of the workbook stream is longer than its record"));
            // Each continued segment states its own width, so a single text can switch between
            // one-byte and two-byte characters partway through.
            wide = cursor.u8() & 0x01;
            continue;
        }
        // A wide segment with a single byte left holds no whole character, so available is 0 and
        // reading stops with a failure.
        const std::size_t available = wide ? cursor.remainingInSegment() / 2 : cursor.remainingInSegment();
        if (available == 0)
            throw Failure(QStringLiteral("a text of the workbook stream is split inside a character"));
        const std::uint32_t take = std::uint32_t(std::min<std::size_t>(available, length - done));
        for (std::uint32_t i = 0; i < take; ++i)
            text[done + i] = QChar(wide ? cursor.u16() : cursor.u8());
        done += take;
    }
    // Each formatting run takes four bytes and is skipped after the characters, followed by the
    // phonetic block of the stated size; 3 runs skip 12 bytes.
    cursor.skip(std::size_t(runs) * 4);
    cursor.skip(phonetic);
    return text;
}

} // namespace duolex
