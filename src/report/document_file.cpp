#include "report/document_file.h"

#include "common/failure.h"

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace duolex {

QString writeFailureReason(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("the disk is full");
    case EDQUOT:
        return QStringLiteral("the disk quota is used up");
    case EFBIG:
        return QStringLiteral("the file is too large (beyond the file size limit of this process or of the file "
                              "system)");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

DocumentFile::DocumentFile(const QString& path) : path_(path), file_(path)
{
    // Written through the descriptor, unbuffered: Qt's write buffer, flushed at
    // commit, takes a short write on a full disk for success and would put a
    // truncated document in place; here each failed write is seen with its
    // reason.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(file_.errorString());
    put("\xEF\xBB\xBF", 3);
}

int writeAll(int descriptor, const char* bytes, qint64 count)
{
    qint64 done = 0;
    while (done < count) {
        const ssize_t wrote = ::write(descriptor, bytes + done, std::size_t(count - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return errno;
        if (wrote == 0)
            return ENOSPC;
        done += wrote;
    }
    return 0;
}

void makeDocumentFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw Failure(QStringLiteral("The folder \"%1\" cannot be created").arg(QDir::toNativeSeparators(folder)));
}

QString documentWriteFailure(const QString& path, const QString& reason)
{
    return QStringLiteral("The document \"%1\" cannot be written: %2").arg(path, reason);
}

void DocumentFile::put(const char* bytes, qint64 count)
{
    if (const int error = writeAll(file_.handle(), bytes, count))
        fail(writeFailureReason(error));
    written_ += count;
}

void DocumentFile::startWriteBack()
{
    // Only a hint: a failure here shows again where it matters, in the commit.
    ::sync_file_range(file_.handle(), writingBack_, written_ - writingBack_, SYNC_FILE_RANGE_WRITE);
    writingBack_ = written_;
}

void DocumentFile::commit()
{
    // What is on disk must be all that was written before it replaces the file.
    if (file_.size() != written_)
        fail(QStringLiteral("it was cut short"));
    if (!file_.commit())
        fail(file_.errorString());
}

void DocumentFile::fail(const QString& reason)
{
    file_.cancelWriting();
    throw Failure(documentWriteFailure(path_, reason));
}

void writeDocumentFile(const QString& path, std::string_view utf8)
{
    DocumentFile file(path);
    file.write(utf8);
    file.commit();
}

} // namespace duolex
