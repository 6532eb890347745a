#pragma once

#include "app/paged_document.h"

#include <QWidget>
#include <memory>

class QLabel;
class QSpinBox;
class QToolButton;
class QWebEngineView;

namespace duolex {

struct AppContext;

// What a results pane shows of its document, and the bar to leaf through it.
// A document small enough is loaded whole, as published, and the bar stays
// hidden; a larger one is shown a page at a time (see PagedDocument), so
// that the pane never holds more than a page of it however large the
// comparison was (the context's paging sizes say which is which). The bar
// is the pane's, never part of a document; its controls are named
// "Previous", "PageNumber", "PageCount", "Rows" and "Next".
class DocumentPages final : public QWidget {
    Q_OBJECT
public:
    DocumentPages(AppContext& context, QWebEngineView* pane, PagedDocument::Kind kind, QWidget* parent);
    ~DocumentPages() override;

    // Loads the document at `path` (whole, or its first page). Throws
    // Failure when its first page cannot be written.
    void show(const QString& path);

    bool paged() const { return document_ != nullptr; }
    int page() const { return page_; }
    int pageCount() const { return document_ ? document_->pageCount() : 1; }
    // The page that holds this anchor: the page shown when the document is
    // whole or none holds it.
    int pageOfAnchor(const QString& name) const;
    // Loads this page (from 0) unless it is the one shown; false when it is.
    // A page that cannot be written is reported, and the pane stays.
    bool goToPage(int page);

private:
    QToolButton* Previous;
    QSpinBox* PageNumber; // from 1
    QLabel* PageCount;    // "of N"
    QLabel* Rows;         // the rows of the page among all
    QToolButton* Next;

    void showPage();

    AppContext& context_;
    QWebEngineView* pane_;
    PagedDocument::Kind kind_;
    std::unique_ptr<PagedDocument> document_;
    int page_ = 0;
};

} // namespace duolex
