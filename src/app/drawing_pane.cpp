#include "app/drawing_pane.h"

#include "app/app_context.h"
#include "app/desktop_services.h"
#include "app/document_pages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <utility>

namespace duolex {
namespace {

// The page a report link opens: it takes the navigation, gives its anchor to
// the drawing pane and loads nothing.
class VisualizedRelayPage final : public QWebEnginePage {
public:
    VisualizedRelayPage(QWebEngineProfile* profile, DrawingPane* drawing, QObject* parent)
        : QWebEnginePage(profile, parent), drawing_(drawing)
    {
        // window.open keeps a handle on this page; it has served once the
        // navigation came, and goes soon after (or after a while if none comes).
        QTimer::singleShot(30000, this, &QObject::deleteLater);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame)
            return false;
        const QString anchor = url.fragment(QUrl::FullyDecoded);
        if (!anchor.isEmpty() && drawing_)
            drawing_->goToAnchor(anchor);
        QTimer::singleShot(0, this, &QObject::deleteLater);
        return false;
    }

private:
    QPointer<DrawingPane> drawing_;
};

} // namespace

bool DocumentPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Loads and reloads of the document, and its own anchors, stay here.
    if (type != NavigationTypeLinkClicked || !isMainFrame ||
        url.adjusted(QUrl::RemoveFragment) == this->url().adjusted(QUrl::RemoveFragment))
        return true;
    context_.desktop->openUrl(url);
    return false;
}

DrawingPane::DrawingPane(AppContext& context, QWebEngineProfile* profile, QWidget* parent) : QWebEngineView(parent)
{
    setPage(new DocumentPage(context, profile, this));
    connect(this, &QWebEngineView::loadFinished, this, [this] {
        if (!pendingAnchor_.isEmpty())
            scrollToAnchor(std::exchange(pendingAnchor_, {}));
    });
}

void DrawingPane::goToAnchor(const QString& name)
{
    // While a page is loading for an earlier link, a link to that same page
    // waits for it too.
    const bool turning = !std::exchange(pendingAnchor_, {}).isEmpty();
    if (pages_ && (pages_->goToPage(pages_->pageOfAnchor(name)) || turning)) {
        pendingAnchor_ = name;
        return;
    }
    scrollToAnchor(name);
}

void DrawingPane::scrollToAnchor(const QString& name)
{
    // The anchor name travels as a JSON string, so any sheet name is safe.
    const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact));
    const QString script =
        QStringLiteral("(function(names){var a=document.getElementsByName(names[0])[0];if(!a)return false;"
                       "a.scrollIntoView({block:'center',inline:'center'});a.focus();return true;})(%1)")
            .arg(literal);
    setFocus(); // the anchor's focus frame shows only in a focused pane
    page()->runJavaScript(script, [this, name](const QVariant& found) { emit anchorReached(name, found.toBool()); });
}

ReportPage::ReportPage(AppContext& context, QWebEngineProfile* profile, DrawingPane* drawing, QObject* parent)
    : DocumentPage(context, profile, parent), drawing_(drawing)
{
    // Opening a window for each link costs the browser a page each time,
    // and it may take the window "Visualized" for the page that served the
    // previous link and hand it the next, which then goes nowhere.
    QWebEngineScript links;
    links.setName(QStringLiteral("duolex-report-links"));
    links.setInjectionPoint(QWebEngineScript::DocumentCreation);
    links.setWorldId(QWebEngineScript::MainWorld);
    links.setRunsOnSubFrames(false);
    links.setSourceCode(QStringLiteral(
        "window.addEventListener('click',function(e){var a=e.target&&e.target.closest&&e.target.closest('a[target=Visualized]');"
        "if(!a)return;e.preventDefault();e.stopImmediatePropagation();location.assign(a.href);},true);"));
    scripts().insert(links);
}

bool ReportPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame && url.isLocalFile() && url.hasFragment() &&
        url.fileName().compare(QStringLiteral("visualized.htm"), Qt::CaseInsensitive) == 0) {
        if (drawing_)
            drawing_->goToAnchor(url.fragment(QUrl::FullyDecoded));
        return false;
    }
    return DocumentPage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* ReportPage::createWindow(WebWindowType)
{
    return new VisualizedRelayPage(profile(), drawing_, this);
}

} // namespace duolex
