#pragma once

#include "report/html_text.h"

#include <QString>
#include <memory>
#include <optional>

#include "common/failure.h"

namespace duolex {

class DocumentFile;

// A document's body as a comparison builds it, piece by piece. The pieces
// are appended to text(); once it passes a few megabytes it is encoded and
// moved to a scratch file beside the documents, so that a drawing of
// hundreds of megabytes is neither held in memory nor grown by copying it
// again and again. The scratch file loses its name as soon as it is made:
// nothing of it is left behind, however the process ends.
//
// A scratch file that cannot be written (a full disk) is not reported while
// the comparison runs, which would stop it row after row: the body keeps the
// failure, drops what comes after, and writing it into its document throws
// the failure then, naming the document.
class DocumentBody {
public:
    DocumentBody() = default;
    // `folder` holds the scratch file; `documentPath` is the document the body
    // goes into, named by the failures.
    DocumentBody(QString folder, QString documentPath);
    ~DocumentBody();
    DocumentBody(DocumentBody&& other) noexcept;
    DocumentBody& operator=(DocumentBody&& other) noexcept;

    // The part not yet moved to the scratch file; pieces are appended here.
    HtmlText& text() { return text_; }
    bool isEmpty() const { return spilled_ == 0 && text_.isEmpty(); }

    // Moves the text to the scratch file once it is large. Call between
    // pieces, never in the middle of one.
    void spillIfLarge()
    {
        if (text_.size() >= kSpillAt)
            spill();
    }

    // Writes the whole body, in order, into `file`.
    void writeTo(DocumentFile& file) const;

    // Bytes held before they are moved.
    static constexpr std::size_t kSpillAt = 4 << 20;

private:
    void spill();
    void openScratch();
    void close();

    QString folder_;
    QString documentPath_;
    HtmlText text_;
    int scratch_ = -1;
    qint64 spilled_ = 0; // bytes in the scratch file
    std::optional<Failure> failure_;
};

} // namespace duolex
