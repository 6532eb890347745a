/*
 * Keeps a results pane and its page bar in step with a PagedDocument. show either loads the whole
 * file, with the bar hidden, or loads the first page, with the bar shown. goToPage loads another
 * page, and showPage redraws the bar from page_. page_ counts from 0, and the spin box counts from
 * 1. Every button and spin box change goes through goToPage.
 */
#include "app/document_pages.h"

#include "app/app_context.h"
#include "app/window_geometry.h"
#include "common/error_trap.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>
#include <QWebEngineView>

namespace duolex {

DocumentPages::DocumentPages(AppContext& context, QWebEngineView* pane, PagedDocument::Kind kind, QWidget* parent)
    : QWidget(parent), context_(context), pane_(pane), kind_(kind)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    Rows = named(new QLabel(this), "Rows");
    Previous = named(new QToolButton(this), "Previous");
    Previous->setText(QStringLiteral("<"));
    Previous->setToolTip(QStringLiteral("Previous page"));
    PageNumber = named(new QSpinBox(this), "PageNumber");
    PageNumber->setToolTip(QStringLiteral("Page"));
    // With keyboard tracking off, a typed "12" is taken only once committed, not first as page 1.
    PageNumber->setKeyboardTracking(false);
    PageCount = named(new QLabel(this), "PageCount");
    Next = named(new QToolButton(this), "Next");
    Next->setText(QStringLiteral(">"));
    Next->setToolTip(QStringLiteral("Next page"));
    row->addStretch(1);
    row->addWidget(Rows);
    row->addSpacing(8);
    row->addWidget(Previous);
    row->addWidget(PageNumber);
    row->addWidget(PageCount);
    row->addWidget(Next);
    connect(Previous, &QToolButton::clicked, this, [this] { goToPage(page_ - 1); });
    connect(Next, &QToolButton::clicked, this, [this] { goToPage(page_ + 1); });
    connect(PageNumber, &QSpinBox::valueChanged, this, [this](int number) { goToPage(number - 1); });
    setVisible(false);
}

DocumentPages::~DocumentPages() = default;

void DocumentPages::show(const QString& path)
{
    document_ = PagedDocument::open(path, kind_, context_.paging);
    page_ = 0;
    setVisible(document_ != nullptr);
    // Nothing to page: the whole file loads into the pane and the bar stays hidden.
    if (!document_) {
        pane_->load(QUrl::fromLocalFile(path));
        return;
    }
    const QUrl first = QUrl::fromLocalFile(document_->pagePath(0));
    showPage();
    pane_->load(first);
}

int DocumentPages::pageOfAnchor(const QString& name) const
{
    if (!document_)
        return page_;
    const int page = document_->pageOfAnchor(name);
    // A negative page means no page holds the anchor, so the shown page stands.
    return page >= 0 ? page : page_;
}

bool DocumentPages::goToPage(int page)
{
    // A page out of range or already shown is refused: on the last of 3 pages, Next asks for page
    // 3.
    if (!document_ || page < 0 || page >= document_->pageCount() || page == page_) {
        showPage(); // the spin box back to the page shown
        return false;
    }
    ErrorTrap trap(context_.reporting, "Form3", "GoToPage");
    QUrl url;
    if (!trap.run(100, [&] { url = QUrl::fromLocalFile(document_->pagePath(page)); })) {
        showPage();
        return false;
    }
    // page_ changes only once the page's path is had, so a failure leaves the bar and pane on the
    // old page.
    page_ = page;
    showPage();
    pane_->load(url);
    return true;
}

void DocumentPages::showPage()
{
    if (!document_)
        return;
    const QLocale locale;
    // The first row counts from 0 and end lies past the last row, so rows 0 to 500 read "Rows 1 to
    // 500".
    const auto [first, end] = document_->rowsOf(page_);
    Rows->setText(QStringLiteral("Rows %1 to %2 of %3")
                      .arg(locale.toString(first + 1), locale.toString(end), locale.toString(document_->rowCount())));
    // Blocking signals keeps setValue from re-entering goToPage through valueChanged.
    const QSignalBlocker quiet(PageNumber);
    PageNumber->setRange(1, document_->pageCount());
    PageNumber->setValue(page_ + 1);
    PageCount->setText(QStringLiteral("of %1").arg(locale.toString(document_->pageCount())));
    Previous->setEnabled(page_ > 0);
    Next->setEnabled(page_ + 1 < document_->pageCount());
}

} // namespace duolex
