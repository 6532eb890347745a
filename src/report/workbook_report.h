#pragma once

#include "engine/comparison_sink.h"
#include "report/drawing_layout.h"
#include "report/report_writer.h"
#include "report/xlsx_output.h"

#include <QSet>
#include <QString>
#include <memory>
#include <vector>

namespace duolex {

// A compared sheet's name as a sheet of the report: without the characters
// Excel forbids in a sheet name ([ ] : * ? / \) and "#" (which a link to the
// sheet cannot hold) or half a surrogate pair standing alone, no apostrophe
// at either end, at most 31 characters, and unlike every name in `taken` (as
// Excel compares names: case aside), a number added where it must be:
// "Data (2)". The name is added to `taken` (in upper case).
QString reportSheetName(const QString& name, QSet<QString>& taken);

// The listener that writes the differences as a workbook (xlsx), streamed as
// the comparison goes (xlsx_output.h) so that its memory stays flat:
//  - "Summary": both files, the mode, the compared areas, the counts by kind,
//    the notices, one row per compared sheet with its counts and a link to
//    its sheet, and what the colours mean;
//  - "Differences": one row per difference (rows and columns added or removed
//    included): the sheet, the cell in each file, the kind, both values (and
//    both formulas when they were compared), with a filter and a frozen
//    header; past Excel's last row it goes on in "Differences (2)" and so on;
//  - one sheet per compared sheet, the compared block as the HTML drawing
//    shows it (drawing_layout.h: long empty runs folded into one labelled
//    row or column): equal cells plain, a changed cell with file 2's value
//    and file 1's in its comment (the first kCommentLimit), a missing value coloured by the file that
//    lacks it, added and removed rows and columns in the drawing's colours.
//    What lies past Excel's grid is not drawn (the Summary says so); every
//    difference is still listed.
// The workbook appears at its path only complete, when the comparison ends;
// a run that fails leaves nothing behind (and an earlier file as it was).
class WorkbookReport final : public ComparisonSink {
public:
    // The changed cells of a workbook that get a comment with file 1's value.
    static constexpr std::uint32_t kCommentLimit = 10'000;

    // `scratchFolder`: where the sheets' temporary files go (empty: the
    // folder of the workbook).
    explicit WorkbookReport(QString path, ReportClock clock = {}, QString scratchFolder = {});
    ~WorkbookReport() override;

    void runStarted(const ComparisonPlan& plan) override;
    void blocksPlanned(const std::vector<ComparedBlock>& blocks) override;
    void blockStarted(const ComparedBlock& block) override;
    void columnShown(std::uint32_t column) override;
    void columnReplaced(std::uint32_t column) override;
    void columnRemoved(std::uint32_t column1) override;
    void columnAdded(std::uint32_t column2) override;
    void rowStarted(std::uint32_t row, RowRole role) override;
    void cellCompared(const ComparedCell& cell) override;
    void rowEnded() override;
    void blockEnded() override;
    void notice(const QString& text) override;
    void comparisonEnded() override;
    bool wantsValues() const override { return true; }

    // The grid of the written sheets: Excel's, unless a test gives a smaller one.
    void setGrid(std::uint32_t rows, std::uint32_t columns)
    {
        rowLimit_ = rows;
        columnLimit_ = columns;
    }

    // Seconds the last run spent writing the workbook (its events and its closing).
    double writingSeconds() const { return writingSeconds_; }

private:
    struct SheetEntry;
    struct PendingCell;
    template <typename Event>
    void guarded(Event&& event);
    void headColumn(const QString& header, CellFill fill);
    void differenceRow();
    void listLine(const char* kindName, bool rows, std::uint32_t number1, std::uint32_t number2);
    void listCell(const ComparedCell& cell);
    void drawCell(const ComparedCell& cell);
    void commentCell(std::uint32_t column, const QString& text);
    void writeSummary();
    std::uint32_t drawnColumn(std::uint32_t blockColumn) const;

    QString path_;
    ReportClock clock_;
    QString scratch_;
    std::unique_ptr<XlsxOutput> out_;
    lxw_worksheet* summary_ = nullptr;
    ComparisonPlan plan_;
    ComparisonSummary counts_;
    QStringList alignmentLines_;
    bool planned_ = false;
    QSet<QString> sheetNames_;
    std::vector<SheetEntry> sheets_;
    // The Differences sheets, and the next row of the last.
    std::vector<std::pair<QString, std::uint32_t>> listSheets_;
    lxw_worksheet* list_ = nullptr;
    std::uint32_t listRow_ = 0;
    std::uint32_t listColumns_ = 6;
    // The block being drawn: its sheet, layout, next column to head, next
    // block row, the sheet row being written and whether the block row is
    // drawn; a keyed row whose record differs is drawn as file 1's row
    // (removed) and file 2's (added), the latter written once the first is.
    ComparedBlock block_;
    lxw_worksheet* drawn_ = nullptr;
    DrawingLayout layout_;
    std::uint32_t columnIndex_ = 0;
    std::uint32_t rowIndex_ = 0;
    std::uint32_t sheetRow_ = 0;
    std::uint32_t gapFirstRow_ = 0;
    bool rowDrawn_ = false;
    RowRole role_ = RowRole::Compared;
    std::uint32_t rowNumber_ = 0;
    std::vector<PendingCell> otherRecord_;
    std::vector<CellFill> columnFills_; // of the drawn columns
    std::uint32_t comments_ = 0;
    std::uint32_t rowLimit_ = kExcelRows;
    std::uint32_t columnLimit_ = kExcelColumns;
    double writingSeconds_ = 0.0;
};

} // namespace duolex
