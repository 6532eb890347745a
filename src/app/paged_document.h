#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <utility>
#include <vector>

namespace duolex {

// How large a document may be before its pane shows it a page at a time,
// and how many bytes of rows a page holds.
struct PagingSizes {
    qint64 threshold = 2 << 20;
    qint64 pageBytes = 256 << 10;
};

// A published document (report.htm or visualized.htm) shown a page at a time.
// Each page is a whole document of its own: the document's head and opening
// (heading, time, compared areas), then a run of its rows, each table cut
// into it with its own heading and column header row, then the document's
// end, so that a page looks exactly as that part of the whole. Pages are
// written beside the document the first time they are asked for. The index
// holds offsets only (and, for the drawing, a hash of each anchor's name),
// so that a document of millions of rows costs a few tens of MB at most.
class PagedDocument {
public:
    enum class Kind { Report, Drawing };

    // The document at `path` in pages, or nothing when it is small enough to
    // be shown whole or is not laid out as the documents are.
    static std::unique_ptr<PagedDocument> open(const QString& path, Kind kind, const PagingSizes& sizes);

    int pageCount() const { return int(pageFirstRow_.size()); }
    qint64 rowCount() const { return qint64(rowStart_.size()); }
    // The first row of a page and the row after its last, counted from 0
    // over all the tables.
    std::pair<qint64, qint64> rowsOf(int page) const;
    // The page that holds the anchor of this name; -1 when none does.
    int pageOfAnchor(const QString& name) const;
    // The file of a page (from 0), written now if it was not yet. Throws
    // Failure naming the file when it cannot be read or written.
    QString pagePath(int page) const;

private:
    struct Table {
        qint64 headStart;  // its heading, up to its first row
        qint64 firstRow;   // index of its first row
        qint64 rows;       // how many
        qint64 closeStart; // its "</table>"
        int page;          // the page that starts it
    };

    PagedDocument() = default;
    int pageOfRow(qint64 row) const;

    QString path_;
    QByteArray opening_; // head and the document's opening, on every page
    qint64 tailStart_ = 0;
    qint64 size_ = 0;
    std::vector<Table> tables_;
    std::vector<qint64> rowStart_; // the offset of each row; each ends where the next thing starts
    std::vector<qint64> pageFirstRow_;
    std::vector<std::pair<quint64, qint64>> anchors_; // hash of the name, row; sorted
    mutable std::vector<bool> written_; // pages written by this index (a file of another is rewritten)
};

} // namespace duolex
