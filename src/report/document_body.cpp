#include "report/document_body.h"

#include "report/document_file.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace duolex {

DocumentBody::DocumentBody(QString folder, QString documentPath)
    : folder_(std::move(folder)), documentPath_(std::move(documentPath))
{
}

DocumentBody::~DocumentBody() { close(); }

DocumentBody::DocumentBody(DocumentBody&& other) noexcept
    : folder_(std::move(other.folder_)), documentPath_(std::move(other.documentPath_)),
      text_(std::move(other.text_)), scratch_(std::exchange(other.scratch_, -1)),
      spilled_(std::exchange(other.spilled_, 0)), failure_(std::move(other.failure_))
{
}

DocumentBody& DocumentBody::operator=(DocumentBody&& other) noexcept
{
    if (this != &other) {
        close();
        folder_ = std::move(other.folder_);
        documentPath_ = std::move(other.documentPath_);
        text_ = std::move(other.text_);
        scratch_ = std::exchange(other.scratch_, -1);
        spilled_ = std::exchange(other.spilled_, 0);
        failure_ = std::move(other.failure_);
    }
    return *this;
}

void DocumentBody::close()
{
    if (scratch_ >= 0)
        ::close(scratch_);
    scratch_ = -1;
}

void DocumentBody::openScratch()
{
    if (!QDir().mkpath(folder_))
        throw Failure(QStringLiteral("The folder \"%1\" cannot be created").arg(folder_));
    QByteArray name = QFile::encodeName(QDir(folder_).filePath(QStringLiteral(".document-XXXXXX")));
    scratch_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (scratch_ < 0)
        throw Failure(documentWriteFailure(documentPath_, writeFailureReason(errno)));
    ::unlink(name.constData());
}

void DocumentBody::spill()
{
    if (!failure_) {
        try {
            if (scratch_ < 0)
                openScratch();
            const qint64 count = qint64(text_.size());
            if (const int error = writeAll(scratch_, text_.view().data(), count))
                throw Failure(documentWriteFailure(documentPath_, writeFailureReason(error)));
            spilled_ += count;
        } catch (const Failure& failure) {
            failure_ = failure;
            close();
        }
    }
    text_.clear();
}

void DocumentBody::writeTo(DocumentFile& file) const
{
    if (failure_)
        throw *failure_;
    if (spilled_ > 0)
        file.append(scratch_, spilled_);
    file.write(text_.view());
}

} // namespace duolex
