#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringDecoder>
#include <optional>

namespace duolex {

// How the bytes of a comma-separated file are read as text.
enum class CsvEncoding { Utf8, Windows1252, Utf16LE, Utf16BE };

// What a first pass over the file finds: its encoding, how many bytes of
// byte-order mark to skip, and the separator of its first record.
struct CsvLayout {
    CsvEncoding encoding = CsvEncoding::Utf8;
    int markLength = 0;
    char16_t separator = u',';
};

// Reads the device from its position to the end (or as far as it must) in
// pieces and says how the file is laid out. A byte-order mark decides the
// encoding (UTF-8, UTF-16 LE or BE). Without one the file is UTF-8, its
// invalid bytes read as the replacement character, unless no byte of it
// forms a valid UTF-8 sequence of two or more bytes while some do not: such
// a file was written in an 8-bit code page, read as Windows-1252, as Excel
// reads it on Western systems. One stray byte in a UTF-8 file thus never
// turns the whole file into Windows-1252. The separator is the comma unless
// the first record holds more semicolons or tabs outside quotes.
CsvLayout surveyCsv(QIODevice& device);

// The failure of a read that gave nothing before the device's end: a file
// that reports no error of its own was cut short by another program while
// it was read, and says so.
[[noreturn]] void throwReadFailure(const QIODevice& device);

// Turns pieces of the file, in order, into text; a character split between
// two pieces comes out whole.
class CsvDecoder {
public:
    explicit CsvDecoder(CsvEncoding encoding);
    void decode(QByteArrayView bytes, QString& text);
    // What a character cut off by the end of the file leaves.
    void finish(QString& text);

private:
    CsvEncoding encoding_;
    std::optional<QStringDecoder> decoder_;
    qint64 total_ = 0;
    QByteArray tail_; // the last bytes decoded, up to 3

};

} // namespace duolex
