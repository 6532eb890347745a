// Bringing the drawing to a cell by its anchor name, whatever the sheet is called.
#include "app/app_context.h"
#include "app/drawing_pane.h"
#include "app/window_test_support.h"

#include <QSignalSpy>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

namespace duolex {
namespace {

TEST(DrawingPane, GoesToAnchorsOfAnyNameAndSaysWhenOneIsMissing)
{
    AppContext context;
    QWebEngineProfile profile;
    DrawingPane pane(context, &profile, nullptr);
    pane.resize(400, 300);
    pane.show();
    // Sheet names may hold quotes, backslashes and markup; the anchor names
    // carry them escaped as the drawing writes them.
    bool loaded = false;
    QObject::connect(&pane, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
    pane.setHtml(QStringLiteral("<html><body><div style='height:3000px'></div>"
                                "<a href='#' name=\"O'Brien &quot;Q&quot; \\ &lt;b&gt;!B7\">x</a>"
                                "<div style='height:3000px'></div></body></html>"));
    ASSERT_TRUE(test::waitUntil([&] { return loaded; }));

    QSignalSpy reached(&pane, &DrawingPane::anchorReached);
    const QString name = QStringLiteral("O'Brien \"Q\" \\ <b>!B7");
    pane.goToAnchor(name);
    ASSERT_TRUE(test::waitUntil([&] { return !reached.isEmpty(); }));
    EXPECT_EQ(reached.first().at(0).toString(), name);
    EXPECT_TRUE(reached.first().at(1).toBool());
    EXPECT_EQ(test::evaluate(pane.page(), QStringLiteral("document.activeElement.name")).toString(), name);
    EXPECT_GT(test::evaluate(pane.page(), QStringLiteral("window.scrollY")).toInt(), 1000); // scrolled to it

    pane.goToAnchor(QStringLiteral("Nowhere!A1"));
    ASSERT_TRUE(test::waitUntil([&] { return reached.size() == 2; }));
    EXPECT_FALSE(reached.at(1).at(1).toBool());
}

} // namespace
} // namespace duolex
