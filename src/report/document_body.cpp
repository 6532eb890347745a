/*
 * Holds a document's body in memory until spill moves it into a DocumentFile, begun with the head
 * on the first spill. writeDocument then finishes it with the tail and commits it. A failure met
 * during spill is stored and later spills skip writing; writeDocument rethrows it.
 */
#include "report/document_body.h"

#include "report/document_file.h"

#include <utility>

namespace duolex {

DocumentBody::DocumentBody(QString folder, QString documentPath)
    : folder_(std::move(folder)), documentPath_(std::move(documentPath))
{
}

// A document not written to its end is dropped, the file it replaces kept.
DocumentBody::~DocumentBody() = default;
DocumentBody::DocumentBody(DocumentBody&& other) noexcept = default;
DocumentBody& DocumentBody::operator=(DocumentBody&& other) noexcept = default;

void DocumentBody::fail(const Failure& failure)
{
    failure_ = failure;
    // Dropping the begun file means it is never committed, so the earlier document stays in place.
    document_.reset();
}

void DocumentBody::spill(const HtmlText& head)
{
    if (!failure_) {
        try {
            if (!document_) {
                makeDocumentFolder(folder_);
                document_ = std::make_unique<DocumentFile>(documentPath_);
                document_->write(head.view());
            }
            document_->write(text_.view());
            document_->startWriteBack();
        } catch (const Failure& failure) {
            fail(failure);
        }
    }
    // The text is cleared even after a failure, so memory stays bounded while the comparison goes
    // on.
    text_.clear();
}

void DocumentBody::writeDocument(const HtmlText& head, std::string_view tail)
{
    if (failure_)
        throw *failure_;
    // A body that never spilled is written here whole, head first.
    std::unique_ptr<DocumentFile> document = std::move(document_);
    if (!document) {
        document = std::make_unique<DocumentFile>(documentPath_);
        document->write(head.view());
    }
    document->write(text_.view());
    document->write(tail);
    document->commit();
}

} // namespace duolex
