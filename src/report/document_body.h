#pragma once

#include "common/failure.h"
#include "report/html_text.h"

#include <QString>
#include <memory>
#include <optional>
#include <string_view>

namespace duolex {

class DocumentFile;

// A document's body as a comparison builds it, piece by piece, and then the
// document made of it. The pieces are appended to text(); once it passes a
// few megabytes it is moved out, so that a drawing of hundreds of megabytes
// is neither held in memory nor grown by copying it again and again:
// - into the document itself, once the document has begun with its head
//   (begin(), for a run whose head is known before its body grows): the
//   document is written once, as it goes, and put in place at its end;
// - else into a scratch file beside the documents, copied into the document
//   after its head at the end. The scratch file loses its name as soon as it
//   is made: nothing of it is left behind, however the process ends.
//
// A write that fails (a full disk) is not reported while the comparison
// runs, which would stop it row after row: the body keeps the failure, drops
// what comes after, and writeDocument() throws the failure, naming the
// document, which is then not put in place.
class DocumentBody {
public:
    DocumentBody() = default;
    // `folder` holds the scratch file; `documentPath` is the document.
    DocumentBody(QString folder, QString documentPath);
    ~DocumentBody();
    DocumentBody(DocumentBody&& other) noexcept;
    DocumentBody& operator=(DocumentBody&& other) noexcept;

    // The part not yet moved out; pieces are appended here.
    HtmlText& text() { return text_; }

    bool isLarge() const { return text_.size() >= kSpillAt; }
    // Whether the document may still begin (nothing went to a scratch file).
    bool canBegin() const { return !document_ && scratch_ < 0 && !failure_; }
    // Begins the document itself with `head`; what follows goes into it.
    void begin(const HtmlText& head);
    // Moves the text out (call between pieces, never in the middle of one).
    void spill();

    // Writes the document whole, `head` first (unless it began with its
    // own), then the body and `tail`, and puts it in place of the file.
    void writeDocument(const HtmlText& head, std::string_view tail);

    // Bytes held before they are moved.
    static constexpr std::size_t kSpillAt = 4 << 20;

private:
    void openScratch();
    void close();
    void fail(const Failure& failure);

    QString folder_;
    QString documentPath_;
    HtmlText text_;
    std::unique_ptr<DocumentFile> document_; // begun
    int scratch_ = -1;
    qint64 spilled_ = 0; // bytes in the scratch file
    std::optional<Failure> failure_;
};

} // namespace duolex
