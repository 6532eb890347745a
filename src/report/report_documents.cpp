#include "report/report_documents.h"

#include "common/failure.h"
#include "report/report_pieces.h"
#include "workbook/cell_reference.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <utility>

namespace duolex {
namespace {

QString cellName(std::uint32_t row, std::uint32_t column) { return columnLetters(column) + QString::number(row); }

} // namespace

ReportDocuments::ReportDocuments(DocumentPublishing publishing) : publishing_(std::move(publishing)) {}

void ReportDocuments::runStarted(const ComparisonPlan& plan)
{
    filePath1_ = plan.path1;
    filePath2_ = plan.path2;
    writer_.emplace(publishing_.folder, filePath1_, filePath2_, plan.textFormat, publishing_.clock);
    texts_ = ReportTexts{DocumentBody(publishing_.folder, writer_->reportPath()),
                         DocumentBody(publishing_.folder, writer_->visualizedPath()), HtmlText()};
    planned_ = false;
    sheetNames_.clear();
}

void ReportDocuments::blocksPlanned(const std::vector<ComparedBlock>& blocks)
{
    for (const ComparedBlock& block : blocks)
        pieces::alignmentText(texts_.AreasText, block.kind == BlockKind::Cells ? block.sheetName() : QString(),
                              block.rowsAligned, block.columnsAligned);
    planned_ = true;
}

QString ReportDocuments::uniqueSheetName(const QString& name)
{
    QString unique = name;
    for (int n = 2; sheetNames_.contains(unique); ++n)
        unique = name + QStringLiteral(" (%1)").arg(n);
    sheetNames_.insert(unique);
    return unique;
}

void ReportDocuments::blockStarted(const ComparedBlock& block)
{
    block_ = block;
    anchorPrefix_ = uniqueSheetName(block.sheetName()) + QLatin1Char('!');
    lackingSheet1_ = block.inFile1 ? block.sheet1 : block.sheetName();
    lackingSheet2_ = block.inFile2 ? block.sheet2 : block.sheetName();
    layout_ = DrawingLayout(*block.shape);
    columnIndex_ = rowIndex_ = 0;
    HtmlText& body = drawing();
    const pieces::DrawingExtent extent{layout_.form(), block.shape->rows, (long long)block.shape->columns.size()};
    switch (block.kind) {
    case BlockKind::Cells:
        pieces::sheetTableHead(body, block.sheetName(), block.columns, extent);
        break;
    case BlockKind::Rows:
    case BlockKind::Columns: {
        const bool rows = block.kind == BlockKind::Rows;
        pieces::areasText(texts_.AreasText, rows ? pieces::KeyedBy::Rows : pieces::KeyedBy::Columns,
                          {block.sheet1, block.sheet2, columnLetters(block.firstColumn), columnLetters(block.lastColumn),
                           block.firstRow, block.lastRow, block.identifying, block.ignore});
        if (rows)
            pieces::rowsTableHead(body, QString::number(block.firstRow), QString::number(block.lastRow),
                                  block.spannedColumns, extent);
        else
            pieces::columnsTableHead(body, columnLetters(block.firstColumn), columnLetters(block.lastColumn),
                                     block.columns, extent);
        pieces::reportTableStart(reportRows());
        break;
    }
    }
    if (!planned_)
        pieces::alignmentText(texts_.AreasText, block.kind == BlockKind::Cells ? block.sheetName() : QString(),
                              block.rowsAligned, block.columnsAligned);
    pieces::cornerCell(body);
    split_.assign(block.kind == BlockKind::Columns && block.keyed ? block.columns : 0, false);
}

QString ReportDocuments::lettersOf(std::uint32_t blockColumn) const
{
    return columnLetters(block_.shape->columns[blockColumn].first);
}

// The next column of the block: true when it is headed on its own; a run
// folded into a gap is headed once, at its last column.
bool ReportDocuments::headsColumn()
{
    const std::uint32_t j = columnIndex_++;
    const AxisStretch& stretch = layout_.columns().stretchOf(j);
    if (!stretch.gap)
        return true;
    if (j == stretch.last)
        pieces::gapColumnHeaderCell(drawing(), lettersOf(stretch.first), lettersOf(stretch.last),
                                    stretch.last - stretch.first + 1);
    return false;
}

void ReportDocuments::columnShown(std::uint32_t column)
{
    if (headsColumn())
        pieces::columnHeaderCell(drawing(), columnLetters(column));
}

void ReportDocuments::columnReplaced(std::uint32_t column)
{
    if (!headsColumn())
        return;
    const QString letters = columnLetters(column);
    const QString name = filePath1_ + QLatin1Char('!') + block_.sheet1 + QLatin1Char('!') + letters +
                         QString::number(block_.keyRow);
    pieces::addedCell(drawing(), name, letters);
    pieces::removedCell(drawing(), name, letters);
}

// Aligned columns only in one file: headed as removed from file 1 or added in file 2.
void ReportDocuments::columnRemoved(std::uint32_t column1)
{
    if (!headsColumn())
        return;
    const QString letters = columnLetters(column1);
    pieces::removedCell(drawing(), pieces::alignedLineAnchorName(filePath1_, block_.sheet1, letters),
                        letters);
}

void ReportDocuments::columnAdded(std::uint32_t column2)
{
    if (!headsColumn())
        return;
    const QString letters = columnLetters(column2);
    pieces::addedCell(drawing(), pieces::alignedLineAnchorName(filePath2_, block_.sheet2, letters),
                      letters);
}

bool ReportDocuments::keyedReportRows() const
{
    return block_.kind == BlockKind::Rows || (block_.kind == BlockKind::Columns && !block_.keyed);
}

void ReportDocuments::rowStarted(std::uint32_t row, RowRole role)
{
    // A run of rows folded into a gap is drawn once, at its last row.
    const std::uint32_t i = rowIndex_++;
    const AxisStretch& stretch = layout_.rows().stretchOf(i);
    rowDrawn_ = !stretch.gap;
    if (!rowDrawn_) {
        if (i == stretch.first)
            gapFirstRow_ = row;
        if (i == stretch.last) {
            pieces::gapRow(drawing(), gapFirstRow_, row, layout_.columns().drawnCount());
            if (keyedReportRows())
                pieces::rowStart(reportRows());
            spillLargeBodies();
        }
        return;
    }
    nextColumn_ = nextDrawn_ = 0;
    role_ = role;
    HtmlText& body = drawing();
    pieces::rowStart(body);
    // The keyed comparisons' report rows sit in a table of their own, with a
    // row start per row where nothing is keyed (and, keyed by columns, per
    // row of the rows' keyed form).
    if (keyedReportRows())
        pieces::rowStart(reportRows());
    if (role == RowRole::LeftOut)
        return;
    // Aligned rows only in one file: headed as removed from file 1 or added in file 2.
    if (role == RowRole::Removed || role == RowRole::Added) {
        const QString number = QString::number(row);
        const QString line = QLatin1Char('@') + number;
        if (role == RowRole::Removed)
            pieces::removedCell(body, pieces::alignedLineAnchorName(filePath1_, block_.sheet1, line), number);
        else
            pieces::addedCell(body, pieces::alignedLineAnchorName(filePath2_, block_.sheet2, line), number);
        return;
    }
    if (role != RowRole::OtherRecord) {
        pieces::rowHeaderCell(body, row);
        return;
    }
    added_.clear();
    removed_.clear();
    const QString name = filePath1_ + QLatin1Char('!') + block_.sheet1 + QStringLiteral("!@") + QString::number(row);
    pieces::addedCell(added_, name, QString::number(row));
    pieces::removedCell(removed_, name, QString::number(row));
}

QString ReportDocuments::anchorOf(std::uint32_t row, std::uint32_t column) const
{
    return anchorPrefix_ + cellName(row, column);
}

// A cell that only file 2 has (an aligned row or column only there) is named by its place in file 2.
QString ReportDocuments::anchorOf(const ComparedCell& cell) const
{
    if (cell.row1 == 0 || cell.column1 == 0)
        return pieces::fileTwoAnchor(anchorPrefix_, cellName(cell.row2, cell.column2));
    return anchorOf(cell.row1, cell.column1);
}

void ReportDocuments::cellCompared(const ComparedCell& cell)
{
    QString anchor;
    switch (cell.outcome) {
    case CellOutcome::Equal:
    case CellOutcome::Uncompared:
        break;
    case CellOutcome::MissingInFile2:
        anchor = anchorOf(cell);
        pieces::missingValueRow(reportRows(), filePath2_, anchor);
        break;
    case CellOutcome::MissingInFile1:
        anchor = anchorOf(cell);
        pieces::missingValueRow(reportRows(), filePath1_, anchor);
        break;
    case CellOutcome::Different:
        anchor = anchorOf(cell.row1, cell.column1);
        if (cell.formulasDiffer)
            pieces::differentValueRow(reportRows(), anchor, cell.text1, cell.text2, cell.formula1.text(),
                                      cell.formula2.text());
        else
            pieces::differentValueRow(reportRows(), anchor, cell.text1, cell.text2);
        break;
    case CellOutcome::FormulaDifferent:
        anchor = anchorOf(cell);
        pieces::differentFormulaRow(reportRows(), anchor, cell.formula1.text(), cell.formula2.text());
        break;
    }
    if (!rowDrawn_)
        return; // no value lies in a folded row; nothing to draw
    drawEmptyCellsUpTo(cell.blockColumn);
    if (role_ == RowRole::OtherRecord)
        drawRecordCell(cell);
    else if (role_ == RowRole::SameRecord)
        pieces::equalCell(drawing(), cell.text1);
    else if (!split_.empty())
        drawSplitCell(cell, anchor);
    else
        drawPlainCell(cell, anchor);
    nextColumn_ = cell.blockColumn + 1;
    nextDrawn_ = layout_.columns().drawnIndex(cell.blockColumn) + 1;
    // After every cell: one row of long texts may be a gigabyte.
    spillLargeBodies();
}

// The cells of the current row from the next one to draw up to `end` hold
// no value in either file: drawn empty, runs of columns folded into gaps as
// one gap cell each; drawn in part by its cells, the run between two values
// is one gap cell across the columns the drawing shows there.
void ReportDocuments::drawEmptyCellsUpTo(std::uint32_t end)
{
    if (end <= nextColumn_)
        return;
    const AxisLayout& columns = layout_.columns();
    if (layout_.form() == DrawnPart::ValueCells) {
        const std::uint32_t drawnEnd =
            end < block_.shape->columns.size() ? columns.drawnIndex(end) : columns.drawnCount();
        drawGapCell(nextColumn_, end - 1, drawnEnd - nextDrawn_);
        return;
    }
    for (std::uint32_t j = nextColumn_; j < end;) {
        const AxisStretch& stretch = columns.stretchOf(j);
        if (stretch.gap) {
            drawGapCell(stretch.first, stretch.last, 1);
            j = stretch.last + 1;
            continue;
        }
        for (const std::uint32_t last = std::min(end - 1, stretch.last); j <= last; ++j)
            drawEmptyCell(j);
    }
}

void ReportDocuments::drawEmptyCell(std::uint32_t blockColumn)
{
    if (role_ == RowRole::OtherRecord) {
        pieces::equalCell(added_, QString());
        pieces::equalCell(removed_, QString());
    } else if (blockColumn < split_.size() && split_[blockColumn]) {
        pieces::equalCellWithSpacer(drawing(), QString());
    } else {
        pieces::equalCell(drawing(), QString());
    }
}

void ReportDocuments::drawPlainCell(const ComparedCell& cell, const QString& anchor)
{
    HtmlText& body = drawing();
    switch (cell.outcome) {
    case CellOutcome::FormulaDifferent:
        pieces::formulaChangedCell(body, anchor, cell.text1, cell.formula1.text(), cell.formula2.text());
        break;
    case CellOutcome::Equal:
    case CellOutcome::Uncompared:
        pieces::equalCell(body, cell.text1);
        break;
    case CellOutcome::MissingInFile2: {
        // A cell file 2 has no place for (an aligned row or column only in file 1) is named by file 1's place.
        const bool placed = cell.row2 != 0 && cell.column2 != 0;
        pieces::missingValueCell(body, filePath2_, lackingSheet2_,
                                 placed ? cellName(cell.row2, cell.column2) : cellName(cell.row1, cell.column1),
                                 anchor, cell.text1);
        break;
    }
    case CellOutcome::MissingInFile1: {
        const bool placed = cell.row1 != 0 && cell.column1 != 0;
        pieces::missingValueCell(body, filePath1_, lackingSheet1_,
                                 placed ? cellName(cell.row1, cell.column1) : cellName(cell.row2, cell.column2),
                                 anchor, cell.text2);
        break;
    }
    case CellOutcome::Different:
        if (cell.formulasDiffer)
            pieces::changedCell(body, anchor, cell.text1, cell.text2, cell.formula1.text(),
                                cell.formula2.text());
        else
            pieces::changedCell(body, anchor, cell.text1, cell.text2);
        break;
    }
}

// Keyed by columns: a column is drawn in two table columns once one of its
// values differed, a differing value always in the two.
void ReportDocuments::drawSplitCell(const ComparedCell& cell, const QString& anchor)
{
    HtmlText& body = drawing();
    const std::size_t j = cell.blockColumn;
    const bool split = j < split_.size() && split_[j];
    switch (cell.outcome) {
    case CellOutcome::Equal:
    case CellOutcome::Uncompared:
        split ? pieces::equalCellWithSpacer(body, cell.text1) : pieces::equalCell(body, cell.text1);
        break;
    case CellOutcome::FormulaDifferent:
        pieces::formulaChangedCell(body, anchor, cell.text1, cell.formula1.text(), cell.formula2.text());
        if (split)
            body += "<td>&nbsp</td>";
        break;
    case CellOutcome::MissingInFile2:
    case CellOutcome::MissingInFile1: {
        const bool in2 = cell.outcome == CellOutcome::MissingInFile2;
        const QString& path = in2 ? filePath2_ : filePath1_;
        const QString& sheet = in2 ? lackingSheet2_ : lackingSheet1_;
        const QString name = in2 ? cellName(cell.row2, cell.column2) : cellName(cell.row1, cell.column1);
        const QString& present = in2 ? cell.text1 : cell.text2;
        split ? pieces::missingValueCellWithSpacer(body, path, sheet, name, anchor, present)
              : pieces::missingValueCell(body, path, sheet, name, anchor, present);
        break;
    }
    case CellOutcome::Different:
        pieces::splitChangedCell(body, anchor, cell.text1, cell.text2);
        if (j < split_.size())
            split_[j] = true;
        break;
    }
}

// A keyed row whose record differs: file 1's texts in the added row, the
// identifying texts of file 2 in the removed one; a missing value's row
// shows the text that exists, the other the empty one.
void ReportDocuments::drawRecordCell(const ComparedCell& cell)
{
    switch (cell.outcome) {
    case CellOutcome::Equal:
    case CellOutcome::Uncompared:
    case CellOutcome::FormulaDifferent:
        pieces::equalCell(added_, cell.text1);
        pieces::equalCell(removed_, cell.text1);
        break;
    case CellOutcome::MissingInFile2:
    case CellOutcome::Different:
        pieces::equalCell(added_, cell.text1);
        pieces::equalCell(removed_, cell.text2);
        break;
    case CellOutcome::MissingInFile1:
        pieces::equalCell(added_, cell.text2);
        pieces::equalCell(removed_, cell.text1);
        break;
    }
}

void ReportDocuments::drawGapCell(std::uint32_t first, std::uint32_t last, std::uint32_t span)
{
    const QString firstLetters = lettersOf(first);
    const QString lastLetters = lettersOf(last);
    if (role_ == RowRole::OtherRecord) {
        pieces::gapCell(added_, firstLetters, lastLetters, span);
        pieces::gapCell(removed_, firstLetters, lastLetters, span);
        return;
    }
    pieces::gapCell(drawing(), firstLetters, lastLetters, span);
}

void ReportDocuments::rowEnded()
{
    if (!rowDrawn_)
        return;
    if (role_ != RowRole::LeftOut)
        drawEmptyCellsUpTo(std::uint32_t(block_.shape->columns.size()));
    if (role_ == RowRole::OtherRecord) {
        HtmlText& body = drawing();
        body += added_;
        pieces::rowEnd(body);
        body += removed_;
    }
    spillLargeBodies();
}

void ReportDocuments::spillLargeBodies()
{
    if (texts_.ReportRows.isLarge())
        spill(texts_.ReportRows, &ReportWriter::reportFrame);
    if (texts_.VisualizedBody.isLarge())
        spill(texts_.VisualizedBody, &ReportWriter::visualizedFrame);
}

// A large body goes into its document as it grows: the head is known by then
// (the areas text, made when the first block, or the planned ones, began).
void ReportDocuments::spill(DocumentBody& body, pieces::DocumentFrame (ReportWriter::*frame)(const ReportTexts&) const)
{
    body.spill(((*writer_).*frame)(texts_).head);
}

void ReportDocuments::blockEnded()
{
    pieces::tableEnd(drawing());
    if (block_.kind != BlockKind::Cells)
        pieces::tableEnd(reportRows());
    spillLargeBodies();
}

void ReportDocuments::comparisonEnded()
{
    // Let go of once published, or not: a listener kept for the next run holds nothing of this one.
    ReportTexts texts = std::exchange(texts_, ReportTexts());
    if (!writer_)
        writer_.emplace(publishing_.folder, filePath1_, filePath2_, CellTextFormat(QLocale()), publishing_.clock);
    const ReportWriter& writer = *writer_;
    makeDocumentFolder(publishing_.folder);
    // Earlier documents go first, failures ignored: the new ones replace them anyway.
    QFile::remove(writer.reportPath());
    QFile::remove(writer.visualizedPath());
    QElapsedTimer timer;
    timer.start();
    writer.WriteReportDocument(texts);
    writer.WriteVisualizedDocument(texts);
    writingSeconds_ = timer.nsecsElapsed() / 1e9;
    if (publishing_.display)
        publishing_.display->showDocuments(writer.reportPath(), writer.visualizedPath());
}

} // namespace duolex
