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
// few megabytes it is moved out into the document itself, begun with its
// head, so that a drawing of hundreds of megabytes is neither held in
// memory nor grown by copying it again and again: the document is written
// once, as it goes, and put in place at its end.
//
// A write that fails (a full disk) is not reported while the comparison
// runs, which would stop it row after row: the body keeps the failure, drops
// what comes after, and writeDocument() throws the failure, naming the
// document, which is then not put in place.
class DocumentBody {
public:
    DocumentBody() = default;
    // `folder` is made when missing; `documentPath` is the document.
    DocumentBody(QString folder, QString documentPath);
    ~DocumentBody();
    DocumentBody(DocumentBody&& other) noexcept;
    DocumentBody& operator=(DocumentBody&& other) noexcept;

    // The part not yet moved out; pieces are appended here.
    HtmlText& text() { return text_; }

    bool isLarge() const { return text_.size() >= kSpillAt; }
    // Moves the text out into the document, begun with `head` the first
    // time (call between pieces, never in the middle of one).
    void spill(const HtmlText& head);

    // Writes the document whole, `head` first (unless it began with its
    // own), then the body and `tail`, and puts it in place of the file.
    void writeDocument(const HtmlText& head, std::string_view tail);

    // Bytes held before they are moved.
    static constexpr std::size_t kSpillAt = 4 << 20;

private:
    void fail(const Failure& failure);

    QString folder_;
    QString documentPath_;
    HtmlText text_;
    std::unique_ptr<DocumentFile> document_; // begun
    std::optional<Failure> failure_;
};

} // namespace duolex
