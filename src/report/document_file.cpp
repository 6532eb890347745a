#include "report/document_file.h"

#include "common/failure.h"

#include <QStringEncoder>

namespace duolex {

DocumentFile::DocumentFile(const QString& path) : path_(path), file_(path)
{
    // Unbuffered: Qt's write buffer, flushed at commit, takes a short write on
    // a full disk for success and would put a truncated document in place.
    // Written directly, each short write is seen here.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail();
    put("\xEF\xBB\xBF", 3);
}

void DocumentFile::put(const char* bytes, qint64 count)
{
    if (file_.write(bytes, count) != count)
        fail();
    written_ += count;
}

void DocumentFile::write(std::initializer_list<QStringView> parts)
{
    // Encoded a few megabytes at a time, so that a large drawing is not held
    // twice more in memory; the encoder keeps a surrogate pair split between
    // two pieces whole.
    constexpr qsizetype kPiece = 1 << 21;
    QStringEncoder encoder(QStringEncoder::Utf8);
    QByteArray bytes;
    for (QStringView part : parts) {
        for (qsizetype at = 0; at < part.size(); at += kPiece) {
            const QStringView piece = part.mid(at, kPiece);
            bytes.resize(encoder.requiredSpace(piece.size()));
            const char* end = encoder.appendToBuffer(bytes.data(), piece);
            bytes.truncate(end - bytes.constData());
            put(bytes.constData(), bytes.size());
        }
    }
}

void DocumentFile::commit()
{
    // What is on disk must be all that was written before it replaces the file.
    if (file_.size() != written_)
        fail();
    if (!file_.commit())
        fail();
}

void DocumentFile::fail()
{
    const QString reason = file_.error() == QFileDevice::NoError ? QStringLiteral("the disk is full")
                                                                 : file_.errorString();
    file_.cancelWriting();
    throw Failure(QStringLiteral("The document \"%1\" cannot be written: %2").arg(path_, reason));
}

void writeDocumentFile(const QString& path, std::initializer_list<QStringView> parts)
{
    DocumentFile file(path);
    file.write(parts);
    file.commit();
}

} // namespace duolex
