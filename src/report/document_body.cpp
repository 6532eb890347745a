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
      text_(std::move(other.text_)), document_(std::move(other.document_)),
      scratch_(std::exchange(other.scratch_, -1)), spilled_(std::exchange(other.spilled_, 0)),
      failure_(std::move(other.failure_))
{
}

DocumentBody& DocumentBody::operator=(DocumentBody&& other) noexcept
{
    if (this != &other) {
        close();
        folder_ = std::move(other.folder_);
        documentPath_ = std::move(other.documentPath_);
        text_ = std::move(other.text_);
        document_ = std::move(other.document_);
        scratch_ = std::exchange(other.scratch_, -1);
        spilled_ = std::exchange(other.spilled_, 0);
        failure_ = std::move(other.failure_);
    }
    return *this;
}

void DocumentBody::close()
{
    // A document not written to its end is dropped, the file it replaces kept.
    document_.reset();
    if (scratch_ >= 0)
        ::close(scratch_);
    scratch_ = -1;
}

void DocumentBody::fail(const Failure& failure)
{
    failure_ = failure;
    close();
}

void DocumentBody::openScratch()
{
    makeDocumentFolder(folder_);
    QByteArray name = QFile::encodeName(QDir(folder_).filePath(QStringLiteral(".document-XXXXXX")));
    scratch_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (scratch_ < 0)
        throw Failure(documentWriteFailure(documentPath_, writeFailureReason(errno)));
    ::unlink(name.constData());
}

void DocumentBody::begin(const HtmlText& head)
{
    if (!canBegin())
        return;
    try {
        makeDocumentFolder(folder_);
        document_ = std::make_unique<DocumentFile>(documentPath_);
        document_->write(head.view());
    } catch (const Failure& failure) {
        fail(failure);
    }
}

void DocumentBody::spill()
{
    if (!failure_) {
        try {
            if (document_) {
                document_->write(text_.view());
                document_->startWriteBack();
            } else {
                if (scratch_ < 0)
                    openScratch();
                const qint64 count = qint64(text_.size());
                if (const int error = writeAll(scratch_, text_.view().data(), count))
                    throw Failure(documentWriteFailure(documentPath_, writeFailureReason(error)));
                spilled_ += count;
            }
        } catch (const Failure& failure) {
            fail(failure);
        }
    }
    text_.clear();
}

void DocumentBody::writeDocument(const HtmlText& head, std::string_view tail)
{
    if (failure_)
        throw *failure_;
    std::unique_ptr<DocumentFile> document = std::move(document_);
    if (!document) {
        document = std::make_unique<DocumentFile>(documentPath_);
        document->write(head.view());
        if (spilled_ > 0)
            document->append(scratch_, spilled_);
    }
    document->write(text_.view());
    document->write(tail);
    document->commit();
    close();
}

} // namespace duolex
