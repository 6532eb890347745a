/*
 * Indexes a large published HTML document by byte offsets so that it can be shown as separate page
 * files. open maps the file once and records three things: the opening up to the first
 * "</font></p>", each table's heading, row and close offsets, and the tail after the last table.
 * It cuts rows into pages by accumulated bytes and, for drawings, hashes each row's anchor names.
 * rowsOf, pageOfRow and pageOfAnchor answer from that index alone, while pagePath rebuilds a page
 * by reading those byte ranges from the file again, so the document must stay unchanged until its
 * pages are written.
 */
#include "app/paged_document.h"

#include "common/failure.h"
#include "report/html_text.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QSaveFile>
#include <algorithm>

namespace duolex {
namespace {

// The marks the documents are cut at. Every text in them is written with
// its markup characters as entities, so these appear only as markup.
constexpr QByteArrayView kOpeningEnd("</font></p>");
constexpr QByteArrayView kTableOpen("<table");
constexpr QByteArrayView kTableClose("</table>");
constexpr QByteArrayView kRowOpen("<tr>");
constexpr QByteArrayView kAnchorName(" name=\"");

// The seed is fixed at 0 so that a hash taken while indexing matches one taken later in
// pageOfAnchor.
quint64 anchorHash(QByteArrayView escapedName) { return quint64(qHash(escapedName, 0)); }

} // namespace

std::unique_ptr<PagedDocument> PagedDocument::open(const QString& path, Kind kind, const PagingSizes& sizes)
{
    QFile file(path);
    // A document no larger than the threshold yields nothing and is shown whole.
    if (!file.open(QIODevice::ReadOnly) || file.size() <= sizes.threshold)
        return nullptr;
    const qint64 size = file.size();
    const uchar* mapped = file.map(0, size);
    if (!mapped)
        return nullptr;
    const QByteArrayView text(reinterpret_cast<const char*>(mapped), size);

    std::unique_ptr<PagedDocument> paged(new PagedDocument);
    paged->path_ = path;
    paged->size_ = size;
    // Without the opening mark the document is not laid out as expected and is not paged.
    const qint64 openingEnd = text.indexOf(kOpeningEnd);
    if (openingEnd < 0)
        return nullptr;
    paged->opening_ = text.first(openingEnd + kOpeningEnd.size()).toByteArray();

    // Each table: its heading (in the drawing, with its column header row),
    // its rows, its end. Rows are put on pages in order, a page closed
    // before the row that would take it past its size.
    qint64 at = openingEnd + kOpeningEnd.size();
    qint64 pageBytes = 0;
    const auto startPage = [&] {
        paged->pageFirstRow_.push_back(qint64(paged->rowStart_.size()));
        pageBytes = 0;
    };
    startPage();
    for (;;) {
        const qint64 open = text.indexOf(kTableOpen, at);
        if (open < 0)
            break;
        const qint64 close = text.indexOf(kTableClose, open);
        if (close < 0)
            return nullptr;
        // headStart is `at`, the end of the previous table or of the opening, so any text between
        // tables travels with the next table's heading.
        Table table{at, qint64(paged->rowStart_.size()), 0, close, 0};
        qint64 row = text.indexOf(kRowOpen, open);
        if (kind == Kind::Drawing && row >= 0 && row < close)
            row = text.indexOf(kRowOpen, row + kRowOpen.size()); // the column header row heads every page
        // The heading's bytes count toward the page the table starts on.
        pageBytes += (row >= 0 && row < close ? row : close) - at;
        while (row >= 0 && row < close) {
            qint64 next = text.indexOf(kRowOpen, row + kRowOpen.size());
            const qint64 end = next >= 0 && next < close ? next : close;
            // A page closes only if it already holds a row, so a single row larger than pageBytes
            // still gets a page of its own. With pageBytes 262144, 200000 already used and a
            // 70000-byte row, a new page starts and that row begins it.
            if (pageBytes + (end - row) > sizes.pageBytes && paged->rowStart_.size() > std::size_t(paged->pageFirstRow_.back()))
                startPage();
            pageBytes += end - row;
            const qint64 index = qint64(paged->rowStart_.size());
            paged->rowStart_.push_back(row);
            if (kind == Kind::Drawing) {
                const QByteArrayView rowText = text.sliced(row, end - row);
                // Each name="..." in the row is recorded against the row's index, and the search
                // resumes after its closing quote.
                for (qint64 name = rowText.indexOf(kAnchorName); name >= 0; name = rowText.indexOf(kAnchorName, name)) {
                    name += kAnchorName.size();
                    const qint64 quote = rowText.indexOf('"', name);
                    if (quote < 0)
                        break;
                    paged->anchors_.emplace_back(anchorHash(rowText.sliced(name, quote - name)), index);
                    name = quote;
                }
            }
            row = end == close ? -1 : end;
        }
        table.rows = qint64(paged->rowStart_.size()) - table.firstRow;
        // A table with no rows belongs to the page open when it was read; otherwise it belongs to
        // the page holding its first row.
        table.page = int(paged->pageFirstRow_.size()) - 1;
        if (table.rows > 0)
            table.page = paged->pageOfRow(table.firstRow);
        paged->tables_.push_back(table);
        at = close + kTableClose.size();
    }
    // With no tables, or everything fitting on one page, the document is left to be shown whole.
    if (paged->tables_.empty() || paged->pageFirstRow_.size() < 2)
        return nullptr;
    paged->tailStart_ = at;
    // Sorting by hash, then row, lets pageOfAnchor search by halves.
    std::sort(paged->anchors_.begin(), paged->anchors_.end());
    paged->rowStart_.shrink_to_fit();
    paged->anchors_.shrink_to_fit();
    paged->written_.assign(paged->pageFirstRow_.size(), false);
    return paged;
}

std::pair<qint64, qint64> PagedDocument::rowsOf(int page) const
{
    const qint64 first = pageFirstRow_.at(std::size_t(page));
    const qint64 end = std::size_t(page) + 1 < pageFirstRow_.size() ? pageFirstRow_[std::size_t(page) + 1] : rowCount();
    return {first, end};
}

int PagedDocument::pageOfRow(qint64 row) const
{
    // upper_bound finds the first page starting after the row, and the page before it holds the
    // row. With pageFirstRow_ {0, 40, 95}, row 40 gives index 2, so page 1, and row 39 gives page
    // 0.
    const auto after = std::upper_bound(pageFirstRow_.begin(), pageFirstRow_.end(), row);
    return int(after - pageFirstRow_.begin()) - 1;
}

int PagedDocument::pageOfAnchor(const QString& name) const
{
    // The index hashed the escaped bytes as they stand in the markup, so the name is escaped and
    // encoded the same way.
    const QByteArray escaped = escapeHtml(name).toUtf8();
    // Pairing the hash with -1 lands on the lowest row index carrying that hash.
    const auto found = std::lower_bound(anchors_.begin(), anchors_.end(), std::pair<quint64, qint64>(anchorHash(escaped), -1));
    if (found == anchors_.end() || found->first != anchorHash(escaped))
        return -1;
    return pageOfRow(found->second);
}

QString PagedDocument::pagePath(int page) const
{
    const QFileInfo whole(path_);
    // Page 0 of report.htm becomes report-page-1.htm in the same folder.
    const QString pagePath =
        whole.dir().filePath(QStringLiteral("%1-page-%2.%3").arg(whole.completeBaseName()).arg(page + 1).arg(whole.suffix()));
    if (written_.at(std::size_t(page)))
        return pagePath;

    QFile source(path_);
    if (!source.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("The document \"%1\" cannot be read: %2")
                          .arg(QDir::toNativeSeparators(path_), source.errorString()));
    // QSaveFile puts the page in place only on commit, so a failed write leaves no partial page.
    QSaveFile out(pagePath);
    if (!out.open(QIODevice::WriteOnly))
        throw Failure(QStringLiteral("The page \"%1\" cannot be written: %2")
                          .arg(QDir::toNativeSeparators(pagePath), out.errorString()));
    const auto copy = [&](qint64 from, qint64 to) {
        if (to <= from)
            return;
        if (!source.seek(from))
            throw Failure(QStringLiteral("The document \"%1\" cannot be read: %2")
                              .arg(QDir::toNativeSeparators(path_), source.errorString()));
        const QByteArray bytes = source.read(to - from);
        if (bytes.size() != to - from)
            throw Failure(QStringLiteral("The document \"%1\" cannot be read: it is shorter than it was")
                              .arg(QDir::toNativeSeparators(path_)));
        out.write(bytes);
    };
    out.write(opening_);
    const auto [first, end] = rowsOf(page);
    for (const Table& table : tables_) {
        const qint64 tableEnd = table.firstRow + table.rows;
        // A table with rows appears on every page its rows overlap, each time with its own
        // heading; a rowless table appears only on its own page.
        const bool here = table.rows > 0 ? table.firstRow < end && tableEnd > first : table.page == page;
        if (!here)
            continue;
        const qint64 headEnd = table.rows > 0 ? rowStart_[std::size_t(table.firstRow)] : table.closeStart;
        copy(table.headStart, headEnd);
        const qint64 from = std::max(first, table.firstRow);
        const qint64 to = std::min(end, tableEnd);
        // A table of rows 30 to 70 on a page of rows 40 to 95 copies from row 40's start up to the
        // table's close, because 70 is the table's end.
        if (from < to)
            copy(rowStart_[std::size_t(from)], to < tableEnd ? rowStart_[std::size_t(to)] : table.closeStart);
        copy(table.closeStart, table.closeStart + kTableClose.size());
    }
    copy(tailStart_, size_);
    if (!out.commit())
        throw Failure(QStringLiteral("The page \"%1\" cannot be written: %2")
                          .arg(QDir::toNativeSeparators(pagePath), out.errorString()));
    // The page is marked only after commit, so a failed page is written again on the next request.
    written_[std::size_t(page)] = true;
    return pagePath;
}

} // namespace duolex
