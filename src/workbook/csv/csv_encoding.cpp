/*
 * Surveys a comma-separated file before it is parsed, and turns its bytes into text. surveyCsv
 * reads the device in megabyte pieces. A byte-order mark fixes UTF-16; otherwise Utf8Survey
 * watches the bytes until a valid multibyte UTF-8 sequence appears, while SeparatorSurvey counts
 * the separators of the first record. surveyCsv then seeks back to just past the mark, so that the
 * real read starts at the text. CsvDecoder turns each piece into text, through QStringDecoder for
 * the Unicode encodings or a byte-by-byte table for Windows-1252, and its finish adds a
 * replacement character for a character that the end of the file cut off.
 */
#include "workbook/csv/csv_encoding.h"

#include "common/failure.h"

#include <QFileDevice>

#include <algorithm>
#include <array>

namespace duolex {
namespace {

constexpr qint64 kPieceBytes = 1 << 20;

// Windows-1252 characters of the bytes 0x80 to 0x9F; the five it leaves
// undefined keep their C1 control, as Windows maps them.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Counts the valid UTF-8 sequences of two or more bytes, and the bytes that
// are not part of a valid sequence, over pieces of a file.
class Utf8Survey {
public:
    void feed(QByteArrayView bytes)
    {
        for (char signedByte : bytes)
            take(static_cast<unsigned char>(signedByte));
    }
    // A sequence still open at the end of the file was cut short, so it counts as invalid.
    void finish()
    {
        if (pending_ > 0)
            ++invalid_;
        pending_ = 0;
    }
    bool sawValid() const { return valid_ > 0; }
    bool sawInvalid() const { return invalid_ > 0; }

private:
    void take(unsigned char byte)
    {
        if (pending_ > 0) {
            if (byte >= low_ && byte <= high_) {
                low_ = 0x80;
                high_ = 0xBF;
                // Only a complete sequence counts as valid, so E2 82 AC adds one to valid_ on its
                // third byte.
                if (--pending_ == 0)
                    ++valid_;
                return;
            }
            // The sequence broke off: it is invalid, and this byte starts afresh.
            ++invalid_;
            // Falling through lets the byte that broke the sequence be judged as a new lead byte
            // instead of being lost.
            pending_ = 0;
        }
        if (byte < 0x80)
            return;
        low_ = 0x80;
        high_ = 0xBF;
        if (byte >= 0xC2 && byte <= 0xDF) {
            pending_ = 1;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            pending_ = 2;
            if (byte == 0xE0)
                low_ = 0xA0; // no overlong forms
            else if (byte == 0xED)
                high_ = 0x9F; // no surrogates
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            pending_ = 3;
            if (byte == 0xF0)
                low_ = 0x90;
            else if (byte == 0xF4)
                high_ = 0x8F; // nothing beyond U+10FFFF
        } else {
            // A continuation byte with no lead byte, C0, C1 and F5 to FF each count as invalid on
            // their own.
            ++invalid_;
        }
    }

    // How many continuation bytes the current sequence still needs; zero between sequences.
    int pending_ = 0;
    // The range the next continuation byte must fall in; it is narrowed only for the first byte
    // after E0, ED, F0 or F4, then reset.
    unsigned char low_ = 0x80, high_ = 0xBF;
    qint64 valid_ = 0;
    qint64 invalid_ = 0;
};

// Counts the separators of the first record, outside quotes.
class SeparatorSurvey {
public:
    template <typename Unit>
    void feed(const Unit* units, qsizetype count)
    {
        for (qsizetype i = 0; i < count && !done_; ++i) {
            // Unit is a raw byte for the single-byte encodings or a UTF-16 unit; only ASCII
            // characters are compared, so bytes can be fed without decoding.
            const char16_t ch = char16_t(units[i]);
            // Each quote flips the quoted state, so a doubled quote inside a quoted field flips
            // twice and leaves the field quoted.
            if (ch == u'"')
                quoted_ = !quoted_;
            else if (quoted_)
                continue;
            else if (ch == u'\n' || ch == u'\r')
                done_ = true;
            else if (ch == u',')
                ++commas_;
            else if (ch == u';')
                ++semicolons_;
            else if (ch == u'\t')
                ++tabs_;
        }
    }
    bool done() const { return done_; }
    char16_t separator() const
    {
        // Ties go to the comma, but semicolons win a tie with tabs: 3 semicolons, 3 tabs and 1
        // comma give ';', while 2 commas and 2 semicolons give ','.
        if (semicolons_ > commas_ && semicolons_ >= tabs_)
            return u';';
        if (tabs_ > commas_)
            return u'\t';
        return u',';
    }

private:
    bool quoted_ = false;
    bool done_ = false;
    qint64 commas_ = 0, semicolons_ = 0, tabs_ = 0;
};

QByteArray readPiece(QIODevice& device)
{
    QByteArray piece = device.read(kPieceBytes);
    // An empty read before atEnd means the read failed, not that the file ended.
    if (piece.isEmpty() && !device.atEnd())
        throwReadFailure(device);
    return piece;
}

} // namespace

void throwReadFailure(const QIODevice& device)
{
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    if (file && file->error() == QFileDevice::NoError)
        throw Failure(QStringLiteral("the file changed while it was read"));
    throw Failure(QStringLiteral("it cannot be read (%1)").arg(device.errorString()));
}

CsvLayout surveyCsv(QIODevice& device)
{
    CsvLayout layout;
    // Both seeks are relative to where the caller left the device, not to the start of the file.
    const qint64 origin = device.pos();
    const QByteArray mark = device.peek(3);
    if (mark.startsWith("\xEF\xBB\xBF")) {
        layout.markLength = 3;
    } else if (mark.startsWith("\xFF\xFE")) {
        layout.encoding = CsvEncoding::Utf16LE;
        layout.markLength = 2;
    } else if (mark.startsWith("\xFE\xFF")) {
        layout.encoding = CsvEncoding::Utf16BE;
        layout.markLength = 2;
    }
    device.seek(origin + layout.markLength);

    SeparatorSurvey separators;
    if (layout.encoding == CsvEncoding::Utf16LE || layout.encoding == CsvEncoding::Utf16BE) {
        CsvDecoder decoder(layout.encoding);
        QString text;
        // UTF-16 must be decoded before counting, because each separator is two bytes; the decoder
        // carries a unit split between pieces.
        while (!separators.done()) {
            const QByteArray piece = readPiece(device);
            if (piece.isEmpty())
                break;
            text.clear();
            decoder.decode(piece, text);
            separators.feed(text.utf16(), text.size());
        }
    } else {
        // UTF-8 without a mark until the file shows otherwise.
        Utf8Survey utf8;
        // A mark has already settled UTF-8, so only the separator keeps the loop reading.
        bool decided = layout.markLength > 0;
        // Reading stops once a valid multibyte sequence settles the encoding and a line end
        // settles the separator; otherwise it runs to the end of the file.
        while (!decided || !separators.done()) {
            const QByteArray piece = readPiece(device);
            if (piece.isEmpty())
                break;
            separators.feed(piece.constData(), piece.size());
            if (!decided) {
                utf8.feed(piece);
                decided = utf8.sawValid();
            }
        }
        utf8.finish();
        // Windows-1252 only when no valid multibyte sequence appeared and at least one invalid
        // byte did; a pure ASCII file stays UTF-8.
        if (!decided && !utf8.sawValid() && utf8.sawInvalid())
            layout.encoding = CsvEncoding::Windows1252;
    }
    layout.separator = separators.separator();
    device.seek(origin + layout.markLength);
    return layout;
}

CsvDecoder::CsvDecoder(CsvEncoding encoding) : encoding_(encoding)
{
    switch (encoding) {
    case CsvEncoding::Utf8:
        decoder_.emplace(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        break;
    case CsvEncoding::Utf16LE:
        decoder_.emplace(QStringDecoder::Utf16LE, QStringDecoder::Flag::ConvertInitialBom);
        break;
    case CsvEncoding::Utf16BE:
        decoder_.emplace(QStringDecoder::Utf16BE, QStringDecoder::Flag::ConvertInitialBom);
        break;
    // decoder_ stays empty, which sends decode to the table loop.
    case CsvEncoding::Windows1252:
        break;
    }
}

void CsvDecoder::decode(QByteArrayView bytes, QString& text)
{
    if (bytes.isEmpty())
        return;
    total_ += bytes.size();
    // Keeps the last three bytes across pieces for finish; three are enough because no UTF-8
    // sequence is longer than four bytes.
    const QByteArrayView last = bytes.last(std::min<qsizetype>(3, bytes.size()));
    tail_ = (tail_ + QByteArray(last.data(), last.size())).right(3);
    if (decoder_) {
        text += decoder_->decode(bytes);
        return;
    }
    const qsizetype start = text.size();
    // Each byte yields exactly one UTF-16 unit, so the text grows by the byte count and is filled
    // in place.
    text.resize(start + bytes.size());
    char16_t* out = reinterpret_cast<char16_t*>(text.data()) + start;
    for (char signedByte : bytes) {
        const unsigned char byte = static_cast<unsigned char>(signedByte);
        *out++ = byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : char16_t(byte);
    }
}

void CsvDecoder::finish(QString& text)
{
    // The decoder holds a character the file cut short back, waiting for the
    // rest: it reads as one replacement character.
    bool cutShort = false;
    if (encoding_ == CsvEncoding::Utf16LE || encoding_ == CsvEncoding::Utf16BE) {
        // An odd byte count leaves half a UTF-16 unit.
        cutShort = total_ % 2 != 0;
    } else if (encoding_ == CsvEncoding::Utf8) {
        // Walks back over trailing continuation bytes to the lead byte. A file ending E2 82
        // reaches E2 at back 2, where length 3 exceeds 2, so the character was cut short.
        for (qsizetype back = 1; back <= tail_.size(); ++back) {
            const unsigned char byte = static_cast<unsigned char>(tail_[tail_.size() - back]);
            if (byte >= 0x80 && byte <= 0xBF)
                continue; // a continuation byte: look further back
            const int length = byte >= 0xF0 && byte <= 0xF4 ? 4 : byte >= 0xE0 && byte <= 0xEF ? 3
                               : byte >= 0xC2 && byte <= 0xDF                                  ? 2
                                                                                               : 1;
            cutShort = length > back;
            break;
        }
    }
    if (cutShort)
        text += QChar(QChar::ReplacementCharacter);
}

} // namespace duolex
