#include "workbook/xls/xls_text.h"

#include "common/failure.h"
#include "workbook/xls/biff_stream.h"

namespace duolex {
namespace {

const char* codePageName(std::uint16_t codePage)
{
    switch (codePage) {
    case 367: return "US-ASCII";
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 874: return "windows-874";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 10000:
    case 32768: return "macintosh";
    default: return "windows-1252";
    }
}

} // namespace

XlsCodePage::XlsCodePage(std::uint16_t codePage) : codePage_(codePage) {}

QString XlsCodePage::decode(std::string_view bytes) const
{
    if (codePage_ == 1200) // UTF-16 little-endian
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), qsizetype(bytes.size() / 2));
    if (!decoder_) {
        decoder_ = std::make_unique<QStringDecoder>(codePageName(codePage_));
        if (!decoder_->isValid())
            decoder_.reset();
    }
    if (!decoder_)
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    return decoder_->decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

QString readBiff8String(BiffCursor& cursor, std::uint32_t length)
{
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
            wide = cursor.u8() & 0x01;
            continue;
        }
        const std::size_t available = wide ? cursor.remainingInSegment() / 2 : cursor.remainingInSegment();
        if (available == 0)
            throw Failure(QStringLiteral("a text of the workbook stream is split inside a character"));
        const std::uint32_t take = std::uint32_t(std::min<std::size_t>(available, length - done));
        for (std::uint32_t i = 0; i < take; ++i)
            text[done + i] = QChar(wide ? cursor.u16() : cursor.u8());
        done += take;
    }
    cursor.skip(std::size_t(runs) * 4);
    cursor.skip(phonetic);
    return text;
}

} // namespace duolex
