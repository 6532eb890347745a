// Large documents shown a page at a time: every page a whole document that
// looks as its part of the whole, every row on exactly one page, every
// anchor found on its page.
#include "app/paged_document.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A golden document, with one sheet renamed so that its anchors carry markup
// characters as the documents write them.
QString documentIn(const QTemporaryDir& folder, const char* golden, const QString& name)
{
    QByteArray text = contentsOf(QDir(QStringLiteral(DUOLEX_GOLDEN_DIR)).filePath(QString::fromLatin1(golden)));
    text.replace("Markup!", "M&amp;a&#39;rk &lt;1&gt;!");
    const QString path = folder.filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
    return path;
}

// The tables of a document: each one's heading and header row, and its rows.
struct Table {
    QString head;
    QStringList rows;
};
QList<Table> tablesOf(const QString& body, bool headerRow)
{
    QList<Table> tables;
    static const QRegularExpression table(QStringLiteral("(.*?<table[^>]*>)(.*?)</table>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    for (auto match = table.globalMatch(body); match.hasNext();) {
        const auto found = match.next();
        QStringList rows = found.captured(2).split(QStringLiteral("<tr>"));
        rows.removeFirst(); // what comes before the first row: nothing
        Table parsed{found.captured(1), {}};
        for (QString& row : rows)
            row.prepend(QStringLiteral("<tr>"));
        if (headerRow && !rows.isEmpty())
            parsed.head += rows.takeFirst();
        parsed.rows = rows;
        tables << parsed;
    }
    return tables;
}

TEST(PagedDocument, EveryPageIsAWholeDocumentOfItsRowsAndEveryRowIsOnOne)
{
    QTemporaryDir folder;
    for (const auto kind : {PagedDocument::Kind::Report, PagedDocument::Kind::Drawing}) {
        const bool drawing = kind == PagedDocument::Kind::Drawing;
        const QString path = documentIn(folder, drawing ? "compare-a-b.visualized.htm" : "compare-a-b.report.htm",
                                        drawing ? QStringLiteral("visualized.htm") : QStringLiteral("report.htm"));
        const QByteArray whole = contentsOf(path);
        const qint64 size = whole.size();
        // Small enough, or all on one page: shown whole.
        EXPECT_FALSE(PagedDocument::open(path, kind, {size, 1}));
        EXPECT_FALSE(PagedDocument::open(path, kind, {0, size}));
        EXPECT_FALSE(PagedDocument::open(folder.filePath(QStringLiteral("none.htm")), kind, {0, 1}));

        const QString text = QString::fromUtf8(whole);
        const int openingEnd = text.indexOf(QStringLiteral("</font></p>")) + 11;
        const QString opening = text.left(openingEnd);
        const QString tail = text.mid(text.lastIndexOf(QStringLiteral("</table>")) + 8);
        const QList<Table> wholeTables = tablesOf(text.mid(openingEnd), drawing);

        for (const qint64 pageBytes : {qint64(1), qint64(700), qint64(2500)}) {
            SCOPED_TRACE(pageBytes);
            const auto paged = PagedDocument::open(path, kind, {0, pageBytes});
            if (!drawing && pageBytes == 2500) {
                EXPECT_FALSE(paged); // all its rows fit on one page
                continue;
            }
            ASSERT_TRUE(paged);
            QStringList rowsOnPages, rowsOfWhole;
            for (const Table& table : wholeTables)
                rowsOfWhole << table.rows;
            EXPECT_EQ(paged->rowCount(), rowsOfWhole.size());
            if (pageBytes == 1) {
                EXPECT_EQ(paged->pageCount(), rowsOfWhole.size());
            }
            QStringList headsOfWhole;
            for (const Table& table : wholeTables)
                headsOfWhole << table.head;
            for (int page = 0; page < paged->pageCount(); ++page) {
                const qsizetype rowsBefore = rowsOnPages.size();
                const QString file = paged->pagePath(page);
                EXPECT_EQ(QFileInfo(file).path(), folder.path());
                EXPECT_EQ(paged->pagePath(page), file);
                const QString pageText = QString::fromUtf8(contentsOf(file));
                // The same head and opening, the same end.
                ASSERT_TRUE(pageText.startsWith(opening)) << page;
                EXPECT_TRUE(pageText.endsWith(tail)) << page;
                EXPECT_EQ(pageText.count(QStringLiteral("<html>")), 1);
                // Each table cut into the page with its own heading; the
                // page's rows are the next rows of the whole.
                const QList<Table> tables = tablesOf(pageText.mid(openingEnd), drawing);
                ASSERT_FALSE(tables.isEmpty());
                for (const Table& table : tables) {
                    EXPECT_TRUE(headsOfWhole.contains(table.head)) << table.head.toStdString();
                    rowsOnPages << table.rows;
                }
                const auto [first, end] = paged->rowsOf(page);
                EXPECT_EQ(first, rowsBefore);
                EXPECT_EQ(end, rowsOnPages.size());
                // Every anchor of the page is said to be on it.
                static const QRegularExpression anchor(QStringLiteral(" name=\"([^\"]*)\""));
                for (auto match = anchor.globalMatch(pageText); match.hasNext();) {
                    QString name = match.next().captured(1);
                    name.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                        .replace(QStringLiteral("&#39;"), QStringLiteral("'")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
                    EXPECT_EQ(paged->pageOfAnchor(name), page) << name.toStdString();
                }
            }
            EXPECT_EQ(rowsOnPages, rowsOfWhole);
            EXPECT_EQ(paged->pageOfAnchor(QStringLiteral("Nowhere!A1")), -1);
        }
        if (drawing) {
            const auto paged = PagedDocument::open(path, kind, {0, 1});
            EXPECT_GE(paged->pageOfAnchor(QStringLiteral("M&a'rk <1>!A2")), 0);
            EXPECT_EQ(paged->pageOfAnchor(QStringLiteral("M&amp;a&#39;rk &lt;1&gt;!A2")), -1);
        }
    }
}

} // namespace
} // namespace duolex
