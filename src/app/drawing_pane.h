#pragma once

#include <QWebEnginePage>
#include <QWebEngineView>

namespace duolex {

struct AppContext;

// The page of a results pane: it shows its document and never leaves it. A
// link to anything else (the workbooks the heading names) opens outside the
// panes, as the desktop (the context's) opens that file or address.
class DocumentPage : public QWebEnginePage {
    Q_OBJECT
public:
    DocumentPage(AppContext& context, QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent), context_(context)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    AppContext& context_;
};

class DocumentPages;

// The pane that shows visualized.htm. A report link names one of its cells
// by anchor; bringing the pane there scrolls to that anchor and gives it the
// focus, so that its frame turns red. A drawing shown in pages first turns
// to the page that holds the anchor.
class DrawingPane final : public QWebEngineView {
    Q_OBJECT
public:
    DrawingPane(AppContext& context, QWebEngineProfile* profile, QWidget* parent);

    void setPages(DocumentPages* pages) { pages_ = pages; }
    void goToAnchor(const QString& name);

signals:
    // The anchor went to (tests wait for it); `found` is false when the
    // drawing has no anchor of that name.
    void anchorReached(const QString& name, bool found);

private:
    void scrollToAnchor(const QString& name);

    DocumentPages* pages_ = nullptr;
    QString pendingAnchor_; // gone to once the page that holds it has loaded
};

// The pane that shows report.htm. Its links name visualized.htm#anchor and
// target the window named "Visualized", opening it with window.open. A click
// on one is taken by the pane (a script of its own, not the document's) and
// becomes a request to open that address here, which hands the anchor to
// the drawing pane and loads nothing. A window the document opens all the
// same gets a page that does the same.
class ReportPage final : public DocumentPage {
    Q_OBJECT
public:
    ReportPage(AppContext& context, QWebEngineProfile* profile, DrawingPane* drawing, QObject* parent);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    DrawingPane* drawing_;
};

} // namespace duolex
