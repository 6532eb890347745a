#pragma once

#include "engine/comparison_sink.h"
#include "report/drawing_layout.h"
#include "report/report_writer.h"
#include "report/results_display.h"

#include <QSet>
#include <optional>
#include <QString>
#include <vector>

namespace duolex {

// Where a run's documents go: the folder they are written to and the display
// that is then handed them (none: they are only written).
struct DocumentPublishing {
    QString folder;
    ResultsDisplay* display = nullptr;
    ReportClock clock;
};

// The listener that makes report.htm and visualized.htm of a run: it builds
// the report's rows and the drawing from the results as they come, deciding
// how to draw each block (drawing_layout.h: the empty cells between the
// values it hears of, runs of empty rows and columns folded), and when the
// comparison ends publishes both: the folder is made when missing, the
// earlier documents are removed, the report and then the drawing are
// written, and the display is handed both. A failure throws and stops the
// publishing there, so that nothing half written is shown.
//
// Every anchor of a drawing is unique: a sheet is drawn under its own name,
// and one whose name an earlier sheet of the drawing already had (a sheet
// only file 2 has, named like a sheet of file 1) under that name with " (2)",
// " (3)" ... added, in its anchors and in the report's links to them.
class ReportDocuments final : public ComparisonSink {
public:
    explicit ReportDocuments(DocumentPublishing publishing);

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
    void comparisonEnded() override;

    // Seconds the last publishing spent building and writing the documents.
    double writingSeconds() const { return writingSeconds_; }

private:
    QString anchorOf(std::uint32_t row, std::uint32_t column) const;
    QString anchorOf(const ComparedCell& cell) const;
    QString lettersOf(std::uint32_t blockColumn) const;
    bool headsColumn();
    bool keyedReportRows() const;
    void drawEmptyCellsUpTo(std::uint32_t end);
    void drawEmptyCell(std::uint32_t blockColumn);
    void drawGapCell(std::uint32_t first, std::uint32_t last, std::uint32_t span);
    void drawPlainCell(const ComparedCell& cell, const QString& anchor);
    void drawSplitCell(const ComparedCell& cell, const QString& anchor);
    void drawRecordCell(const ComparedCell& cell);
    QString uniqueSheetName(const QString& name);
    HtmlText& drawing() { return texts_.VisualizedBody.text(); }
    HtmlText& reportRows() { return texts_.ReportRows.text(); }
    void spillLargeBodies();
    void spill(DocumentBody& body, pieces::DocumentFrame (ReportWriter::*frame)(const ReportTexts&) const);

    DocumentPublishing publishing_;
    QString filePath1_;
    QString filePath2_;
    std::optional<ReportWriter> writer_;
    bool planned_ = false; // the areas text was made from the planned blocks
    ReportTexts texts_;
    ComparedBlock block_;
    QSet<QString> sheetNames_;
    QString anchorPrefix_;  // the drawn sheet's name and "!"
    QString lackingSheet1_; // the sheets a missing value's title names
    QString lackingSheet2_;
    // How the block is drawn, and where its drawing stands: the next column
    // to head, the next row, whether the current row is drawn (not folded),
    // and its next column to draw (and where it is drawn).
    DrawingLayout layout_;
    std::uint32_t columnIndex_ = 0;
    std::uint32_t rowIndex_ = 0;
    bool rowDrawn_ = true;
    std::uint32_t gapFirstRow_ = 0;
    std::uint32_t nextColumn_ = 0;
    std::uint32_t nextDrawn_ = 0;
    RowRole role_ = RowRole::Compared;
    HtmlText added_;   // the two rows of a keyed row whose record differs
    HtmlText removed_;
    std::vector<bool> split_; // keyed columns: drawn in two table columns
    double writingSeconds_ = 0.0;
};

} // namespace duolex
