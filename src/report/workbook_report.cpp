/*
 * Writes a comparison's results as a spreadsheet workbook through XlsxOutput, driven by the
 * comparison's events in order: runStarted, then blocksPlanned if any, then for each block
 * blockStarted, the column events, and per row rowStarted, cellCompared and rowEnded, then
 * blockEnded, and finally comparisonEnded. Each block gets a drawn sheet that shows rows and
 * columns in place, colouring changes and folding runs of empty lines into gaps. Every difference
 * is also listed on Differences sheets, which roll over to a new sheet when one is full. The
 * Summary sheet is added first so that it comes first, but it is filled in last from the run-wide
 * and per-sheet counts. Any exception drops the whole output, and later events are then ignored
 * until the next run starts.
 */
#include "report/workbook_report.h"

#include "report/difference_lines.h"
#include "report/report_pieces.h"
#include "report/workbook_texts.h"
#include "report/xlsx_output.h"
#include "workbook/cell_reference.h"

#include <QDateTime>
#include <QFileInfo>
#include <QElapsedTimer>
#include <utility>

namespace duolex {
namespace texts = workbook_texts;

namespace {

// Zero-based sheet rows of a drawn sheet: the block's title, then the column headers, then the
// first drawn line of the block.
constexpr std::uint32_t kTitleRow = 0;
constexpr std::uint32_t kHeaderRow = 1;
constexpr std::uint32_t kFirstDrawnRow = 2;

// Row and column are the file's own numbers, with the column given as its letters, as the
// Differences sheet shows a place.
QString cellName(std::uint32_t row, std::uint32_t column) { return columnLetters(column) + QString::number(row); }

// A moment as a serial of the 1900 date system, in local time as the user reads it.
double serialOf(const QDateTime& moment)
{
    // Day zero of the 1900 date system. From March 1900 onwards this gives the serial a
    // spreadsheet shows: noon on 1 March 1900 is 61.5.
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime local = moment.toLocalTime();
    // Rebuilt from the date and the time alone, so whatever zone the moment carried is dropped and
    // both ends of msecsTo are plain local times.
    const QDateTime naive(local.date(), local.time());
    // 86,400,000 ms make one day, so the fraction is the time of day.
    return epoch.msecsTo(naive) / 86'400'000.0;
}

} // namespace

// A name becomes a legal, unique sheet name. For example, "Q1/Q2" becomes "Q1Q2", and a second
// "q1q2" becomes "q1q2 (2)". Every name returned is recorded in `taken`.
QString reportSheetName(const QString& name, QSet<QString>& taken)
{
    // "#" is allowed in a sheet name, but the Summary's link to the sheet
    // could not hold it: the writer takes what follows "#" for the link's
    // text, and the link would lead nowhere.
    // Half a surrogate pair standing alone has no UTF-8 form (it would be
    // written as "?", which no sheet name may hold): it is left out too.
    QString base;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // Control characters below 0x20 are dropped along with the listed characters.
        if (!QStringView(u"[]:*?/\\#").contains(c) && c.unicode() >= 0x20 && !XlsxOutput::loneSurrogate(name, i))
            base += c;
    }
    // A sheet name may neither begin nor end with an apostrophe, so these are stripped from both
    // ends.
    while (base.startsWith(QLatin1Char('\'')))
        base.remove(0, 1);
    while (base.endsWith(QLatin1Char('\'')))
        base.chop(1);
    // When nothing but blanks is left, the name falls back to "Sheet", which the loop below still
    // makes unique.
    if (base.trimmed().isEmpty())
        base = QStringLiteral("Sheet");
    // Cut so that a surrogate pair stays whole.
    const auto cut = [](QString text, qsizetype length) {
        if (text.size() <= length)
            return text;
        text.truncate(length);
        // A cut landing between the halves of a pair drops the high half. Apostrophes that the cut
        // brings to the end are stripped again.
        if (text.back().isHighSurrogate())
            text.chop(1);
        while (text.endsWith(QLatin1Char('\'')))
            text.chop(1);
        return text;
    };
    // The longest name a spreadsheet sheet may have.
    constexpr qsizetype kLongest = 31;
    QString unique = cut(base, kLongest);
    // Suffixes count up from " (2)" until the name is free. "History" is refused in any case. Each
    // suffix shortens the base, so a 31-character base becomes 27 characters plus " (2)".
    for (int n = 2; taken.contains(unique.toUpper()) || unique.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0;
         ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        unique = cut(base, kLongest - suffix.size()) + suffix;
    }
    // Stored upper-cased, so names differing only in case count as taken.
    taken.insert(unique.toUpper());
    return unique;
}

// A compared sheet as the Summary lists it.
struct WorkbookReport::SheetEntry {
    // The unique name given to the block's drawn sheet, which is also the target of its Summary
    // link.
    QString drawnName;
    ComparedBlock block;
    // This block's own counts, started afresh for each block.
    ComparisonSummary counts;
    // These flags record that rows, columns or comments were left off the drawing because of the
    // limits. They become the notes on the sheet's Summary line.
    bool rowsCut = false;
    bool columnsCut = false;
    bool commentsCut = false;
};

// A cell of file 2's row of a keyed record that differs, written after file 1's row.
struct WorkbookReport::PendingCell {
    std::uint32_t column;
    CellValue value;
    // Owned copy of file 2's text. rowEnded points `value` at it.
    QString text;
};

WorkbookReport::WorkbookReport(QString path, ReportClock clock, QString scratchFolder)
    : path_(std::move(path)), clock_(std::move(clock)), scratch_(std::move(scratchFolder))
{
}

WorkbookReport::~WorkbookReport() = default;

// A failure drops the workbook: it is reported where it happened, and
// nothing more is written for the run (a whole-workbook run goes on after
// it), so that no part of a workbook is ever published.
template <typename Event>
void WorkbookReport::guarded(Event&& event)
{
    // After a failure, or once the run has closed its output, every event is ignored.
    if (!out_)
        return;
    try {
        event();
    } catch (...) {
        // The partial output is dropped before the failure goes on to the caller.
        out_.reset();
        throw;
    }
}

void WorkbookReport::runStarted(const ComparisonPlan& plan)
{
    // Every piece of per-run state is reset here, so one WorkbookReport can serve several runs in
    // turn.
    plan_ = plan;
    counts_ = ComparisonSummary();
    counts_.runStarted(plan);
    alignmentLines_.clear();
    planned_ = false;
    sheetNames_.clear();
    sheets_.clear();
    listSheets_.clear();
    writingSeconds_ = 0.0;
    comments_ = 0;
    list_ = nullptr;
    // The previous output, if any, is dropped before the new one is made.
    out_.reset();
    // With no scratch folder given, the workbook's own folder serves as scratch.
    out_ = std::make_unique<XlsxOutput>(path_, scratch_.isEmpty() ? QFileInfo(path_).absolutePath() : scratch_);
    guarded([&] {
        // The Summary is written last, when every count is known, but comes first.
        summary_ = out_->addSheet(reportSheetName(texts::summarySheet(), sheetNames_));
        // The number of list columns depends on whether formulas are compared. differenceRow and
        // listCell rely on this number.
        listColumns_ = std::uint32_t(texts::differenceColumns(plan.formulas).size());
        // The first Differences sheet is made now, so that it directly follows the Summary.
        differenceRow();
    });
}

// The next row of the Differences sheets: a new sheet, headed, first and once the last is full.
void WorkbookReport::differenceRow()
{
    // While the current sheet has room, nothing is done. Otherwise the full sheet gets its filter
    // and its line count, and a new sheet is started.
    if (list_ && listRow_ < rowLimit_)
        return;
    if (list_) {
        out_->filter(list_, listRow_ - 1, listColumns_ - 1);
        // Data lines fill rows 1 to listRow_-1, so this is their count. A listRow_ of 5 means 4
        // lines.
        listSheets_.back().second = listRow_ - 1;
    }
    QString name = texts::differencesSheet();
    // The first sheet has no number; the second is "(2)", and so on.
    if (!listSheets_.empty())
        name += QStringLiteral(" (%1)").arg(listSheets_.size() + 1);
    name = reportSheetName(name, sheetNames_);
    list_ = out_->addSheet(name);
    listSheets_.emplace_back(name, 0);
    const QStringList columns = texts::differenceColumns(plan_.formulas);
    // There are eight widths, so the column list may be no longer than that.
    const double widths[] = {18, 12, 14, 26, 30, 30, 34, 34};
    for (std::uint32_t c = 0; c < listColumns_; ++c) {
        out_->setColumns(list_, c, c, widths[c]);
        out_->text(list_, 0, c, columns[c], {CellFill::Header, CellWeight::Bold});
    }
    // Keeps the heading row in view while scrolling.
    out_->freeze(list_, 1, 0);
    listRow_ = 1;
}

// This touches no output. It only collects the alignment lines up front and marks them as taken,
// so that blockStarted does not add them a second time.
void WorkbookReport::blocksPlanned(const std::vector<ComparedBlock>& blocks)
{
    for (const ComparedBlock& block : blocks)
        if (const QString line = texts::alignmentLine(block.kind == BlockKind::Cells ? block.sheetName() : QString(),
                                                      block.rowsAligned, block.columnsAligned);
            !line.isEmpty())
            alignmentLines_ << line;
    planned_ = true;
}

void WorkbookReport::blockStarted(const ComparedBlock& block)
{
    guarded([&] {
        block_ = block;
        counts_.blockStarted(block);
        SheetEntry& entry = sheets_.emplace_back();
        entry.block = block;
        // The per-sheet counts go through the same start calls as the run-wide counts, but they
        // see only this block.
        entry.counts.runStarted(plan_);
        entry.counts.blockStarted(block);
        // Without a blocksPlanned call in this run, the lines are gathered block by block instead.
        if (!planned_)
            if (const QString line = texts::alignmentLine(block.kind == BlockKind::Cells ? block.sheetName() : QString(),
                                                          block.rowsAligned, block.columnsAligned);
                !line.isEmpty())
                alignmentLines_ << line;
        entry.drawnName = reportSheetName(block.sheetName(), sheetNames_);
        drawn_ = out_->addSheet(entry.drawnName);
        // The layout decides where each block row and column is drawn and which runs fold into
        // gaps.
        layout_ = DrawingLayout(*block.shape);
        columnIndex_ = rowIndex_ = 0;
        sheetRow_ = kFirstDrawnRow;
        // Indexed by drawn column minus 1, because drawn column 0 holds the row numbers.
        columnFills_.assign(layout_.columns().drawnCount(), CellFill::None);
        QString area;
        // Only keyed blocks name their area in the title.
        if (block.kind != BlockKind::Cells)
            area = texts::keyedArea(block);
        out_->text(drawn_, kTitleRow, 0, texts::blockTitle(block, area, layout_.form()), {CellFill::None, CellWeight::Bold});
        out_->setColumns(drawn_, 0, 0, 12);
        out_->blank(drawn_, kHeaderRow, 0, {CellFill::Header, CellWeight::Bold});
        // Keeps the title and header rows, and the row-number column, in view.
        out_->freeze(drawn_, kFirstDrawnRow, 1);
    });
}

std::uint32_t WorkbookReport::drawnColumn(std::uint32_t blockColumn) const
{
    // Shifted one to the right, past the row-number column.
    return layout_.columns().drawnIndex(blockColumn) + 1;
}

// The next column of the block, headed with `header` in `fill`; a run folded
// into a gap is headed once, at its last column.
void WorkbookReport::headColumn(const QString& header, CellFill fill)
{
    // Each column event takes the next block column in order, so exactly one event must come per
    // block column. A gap spanning block columns 3 to 7 is headed once, at 7, with its first and
    // last letters and a count of 5.
    const std::uint32_t j = columnIndex_++;
    const AxisStretch& stretch = layout_.columns().stretchOf(j);
    const std::uint32_t column = drawnColumn(j);
    // Columns past the sheet's limit are not drawn; the sheet is only flagged.
    if (column >= columnLimit_) {
        sheets_.back().columnsCut = true;
        return;
    }
    if (stretch.gap) {
        if (j == stretch.last) {
            const auto& columns = block_.shape->columns;
            out_->text(drawn_, kHeaderRow, column,
                       texts::gapColumnHeader(columnLetters(columns[stretch.first].first),
                                              columnLetters(columns[stretch.last].first),
                                              stretch.last - stretch.first + 1),
                       {CellFill::Gap, CellWeight::Bold});
            out_->setColumns(drawn_, column, column, 14, CellFill::Gap);
            // Remembered so that equal cells and lacking cells in this column take the column's
            // colour.
            columnFills_[column - 1] = CellFill::Gap;
        }
        return;
    }
    out_->text(drawn_, kHeaderRow, column, header, {fill, CellWeight::Bold});
    // Ordinary shown columns keep the default look. Only added, removed or replaced columns are
    // coloured whole.
    if (fill != CellFill::Header) {
        out_->setColumns(drawn_, column, column, 10, fill);
        columnFills_[column - 1] = fill;
    }
}

void WorkbookReport::columnShown(std::uint32_t column)
{
    guarded([&] {
        headColumn(columnLetters(column), CellFill::Header);
    });
}

// Keyed columns whose identifying values differ: file 1's column removed and
// file 2's added in its place; drawn once, with file 2's values.
void WorkbookReport::columnReplaced(std::uint32_t column)
{
    guarded([&] {
        // Counted overall and for this sheet, and listed as file 1's column removed and file 2's
        // added under the same letters.
        counts_.columnReplaced(column);
        sheets_.back().counts.columnReplaced(column);
        headColumn(columnLetters(column), CellFill::Added);
        listLine("ColumnRemoved", false, column, 0);
        listLine("ColumnAdded", false, 0, column);
    });
}

void WorkbookReport::columnRemoved(std::uint32_t column1)
{
    guarded([&] {
        counts_.columnRemoved(column1);
        sheets_.back().counts.columnRemoved(column1);
        headColumn(columnLetters(column1), CellFill::Removed);
        listLine("ColumnRemoved", false, column1, 0);
    });
}

void WorkbookReport::columnAdded(std::uint32_t column2)
{
    guarded([&] {
        counts_.columnAdded(column2);
        sheets_.back().counts.columnAdded(column2);
        headColumn(columnLetters(column2), CellFill::Added);
        listLine("ColumnAdded", false, 0, column2);
    });
}

// A row or column added or removed as a line of the Differences sheet: its
// number in the file that has it ("4:4", "C:C").
void WorkbookReport::listLine(const char* kindName, bool rows, std::uint32_t number1, std::uint32_t number2)
{
    // Any name other than the three checked falls to RowRemoved.
    const QString kind = QLatin1String(kindName);
    texts::Kind which = texts::Kind::RowRemoved;
    if (kind == QLatin1String("RowAdded"))
        which = texts::Kind::RowAdded;
    else if (kind == QLatin1String("ColumnRemoved"))
        which = texts::Kind::ColumnRemoved;
    else if (kind == QLatin1String("ColumnAdded"))
        which = texts::Kind::ColumnAdded;
    // A zero number means the file lacks the line, and its place column stays empty.
    const auto line = [&](std::uint32_t number) {
        if (number == 0)
            return QString();
        const QString one = rows ? QString::number(number) : columnLetters(number);
        return one + QLatin1Char(':') + one;
    };
    // This rolls over to a new Differences sheet first when the current one is full.
    differenceRow();
    out_->text(list_, listRow_, 0, block_.sheetName());
    if (number1)
        out_->text(list_, listRow_, 1, line(number1));
    if (number2)
        out_->text(list_, listRow_, 2, line(number2));
    out_->text(list_, listRow_, 3, texts::kindText(which));
    ++listRow_;
}

void WorkbookReport::rowStarted(std::uint32_t row, RowRole role)
{
    guarded([&] {
        counts_.rowStarted(row, role);
        SheetEntry& entry = sheets_.back();
        entry.counts.rowStarted(row, role);
        // Lines are listed before the drawing is decided, so rows left out by a gap or by the
        // limit still reach the list. A row of the other record is listed as removed and as added.
        if (role == RowRole::Removed || role == RowRole::OtherRecord)
            listLine("RowRemoved", true, row, 0);
        if (role == RowRole::Added)
            listLine("RowAdded", true, 0, row);
        if (role == RowRole::OtherRecord)
            listLine("RowAdded", true, 0, row);

        // The row index advances for every row, including gap rows and rows that are cut.
        const std::uint32_t i = rowIndex_++;
        const AxisStretch& stretch = layout_.rows().stretchOf(i);
        role_ = role;
        rowNumber_ = row;
        otherRecord_.clear();
        if (stretch.gap) {
            rowDrawn_ = false;
            // The gap's first file row is remembered so that its single drawn row, written at the
            // gap's last row, can name both ends. A gap over rows 10 to 14 reads 10 to 14, with a
            // count of 5.
            if (i == stretch.first)
                gapFirstRow_ = row;
            if (i == stretch.last) {
                if (sheetRow_ >= rowLimit_) {
                    entry.rowsCut = true;
                    return;
                }
                out_->setRow(drawn_, sheetRow_, CellFill::Gap);
                out_->text(drawn_, sheetRow_, 0, texts::gapRowHeader(gapFirstRow_, row), {CellFill::Gap, CellWeight::Bold});
                out_->text(drawn_, sheetRow_, 1, texts::gapRowLabel(stretch.last - stretch.first + 1), {CellFill::Gap});
                ++sheetRow_;
            }
            return;
        }
        // Another record takes two sheet rows, file 1's and file 2's beneath it. With a single row
        // left before the limit, it is not drawn and the sheet is flagged cut.
        const std::uint32_t needed = role == RowRole::OtherRecord ? 2 : 1;
        // This decides whether cellCompared draws cells and whether rowEnded moves down.
        rowDrawn_ = sheetRow_ + needed <= rowLimit_;
        if (!rowDrawn_) {
            entry.rowsCut = true;
            return;
        }
        // An ordinary row colours only its number cell; removed, added or replaced rows are
        // coloured whole.
        CellFill fill = CellFill::Header;
        if (role == RowRole::Removed || role == RowRole::OtherRecord)
            fill = CellFill::Removed;
        else if (role == RowRole::Added)
            fill = CellFill::Added;
        if (fill != CellFill::Header)
            out_->setRow(drawn_, sheetRow_, fill);
        out_->number(drawn_, sheetRow_, 0, row, {fill, CellWeight::Bold});
    });
}

void WorkbookReport::cellCompared(const ComparedCell& cell)
{
    guarded([&] {
        counts_.cellCompared(cell);
        sheets_.back().counts.cellCompared(cell);
        // Listing happens whether or not the cell is drawn, so the Differences sheet holds even
        // cells cut from the drawing.
        if (isDifference(cell.outcome))
            listCell(cell);
        if (rowDrawn_)
            drawCell(cell);
    });
}

void WorkbookReport::listCell(const ComparedCell& cell)
{
    differenceRow();
    const std::uint32_t r = listRow_++;
    out_->text(list_, r, 0, block_.sheetName());
    // A cell has a place in a file only when the block is in that file and both its row and its
    // column are non-zero.
    const bool placed1 = block_.inFile1 && cell.row1 != 0 && cell.column1 != 0;
    const bool placed2 = block_.inFile2 && cell.row2 != 0 && cell.column2 != 0;
    if (placed1)
        out_->text(list_, r, 1, cellName(cell.row1, cell.column1));
    if (placed2) {
        // File 2's sheet named where it differs from the one the row names.
        QString place = cellName(cell.row2, cell.column2);
        // The prefix is added only when both files have the block and their sheet names differ.
        if (block_.inFile1 && block_.sheet2 != block_.sheet1)
            place = sheetReference(block_.sheet2) + QLatin1Char('!') + place;
        out_->text(list_, r, 2, place);
    }
    out_->text(list_, r, 3, texts::kindText(texts::kindOf(cell.outcome)));
    // The value column of a file that lacks the cell is left empty.
    if (cell.outcome != CellOutcome::MissingInFile1)
        out_->value(list_, r, 4, cell.value1);
    if (cell.outcome != CellOutcome::MissingInFile2)
        out_->value(list_, r, 5, cell.value2);
    // Columns 6 and 7 exist only when formulas are compared, matching listColumns_.
    if (plan_.formulas) {
        if (const QString formula = cell.formula1.text(); !formula.isEmpty())
            out_->text(list_, r, 6, formula);
        if (const QString formula = cell.formula2.text(); !formula.isEmpty())
            out_->text(list_, r, 7, formula);
    }
}

void WorkbookReport::drawCell(const ComparedCell& cell)
{
    const std::uint32_t column = drawnColumn(cell.blockColumn);
    if (column >= columnLimit_) {
        sheets_.back().columnsCut = true;
        return;
    }
    const CellFill columnFill = columnFills_[column - 1];
    switch (role_) {
    // File 1's value is drawn now, and file 2's is held until rowEnded draws it on the row
    // beneath. Its text is copied, so it no longer rests on the compared cell.
    case RowRole::OtherRecord:
        out_->value(drawn_, sheetRow_, column, cell.value1, {CellFill::Removed});
        otherRecord_.push_back({column, cell.value2, {}});
        if (cell.value2.type == CellType::Text && cell.value2.text)
            otherRecord_.back().text = *cell.value2.text;
        return;
    case RowRole::Removed:
        out_->value(drawn_, sheetRow_, column, cell.value1, {CellFill::Removed});
        return;
    case RowRole::Added:
        out_->value(drawn_, sheetRow_, column, cell.value2, {CellFill::Added});
        return;
    default:
        break;
    }
    // For ordinary rows, a changed cell shows file 2's value, with file 1's text in a comment. A
    // lacking cell keeps an added or removed column's colour instead of its own.
    switch (cell.outcome) {
    case CellOutcome::Equal:
    case CellOutcome::Uncompared:
        out_->value(drawn_, sheetRow_, column, cell.value1, {columnFill});
        break;
    case CellOutcome::Different: {
        out_->value(drawn_, sheetRow_, column, cell.value2, {CellFill::Different});
        QString comment = texts::fileOneComment(cell.text1);
        if (cell.formulasDiffer)
            comment += QLatin1Char('\n') + texts::formulasComment(cell.formula1.text(), cell.formula2.text());
        commentCell(column, comment);
        break;
    }
    case CellOutcome::MissingInFile1:
        out_->value(drawn_, sheetRow_, column, cell.value2,
                    {columnFill == CellFill::Added ? CellFill::Added : CellFill::LackingIn1});
        break;
    case CellOutcome::MissingInFile2:
        out_->value(drawn_, sheetRow_, column, cell.value1,
                    {columnFill == CellFill::Removed ? CellFill::Removed : CellFill::LackingIn2});
        break;
    case CellOutcome::FormulaDifferent:
        out_->value(drawn_, sheetRow_, column, cell.value1, {CellFill::Formula});
        commentCell(column, texts::formulasComment(cell.formula1.text(), cell.formula2.text()));
        break;
    }
}

// Comments are costly (each is a shape the library holds until the end, and
// a spreadsheet program draws): the first kCommentLimit changed cells of the
// workbook have one, the others are listed with both values only.
void WorkbookReport::commentCell(std::uint32_t column, const QString& text)
{
    // The count covers the whole workbook and is reset only when a run starts. Once it passes
    // kCommentLimit, each further sheet that would have had a comment is flagged.
    if (comments_ >= kCommentLimit) {
        sheets_.back().commentsCut = true;
        return;
    }
    ++comments_;
    out_->comment(drawn_, sheetRow_, column, text);
}

void WorkbookReport::rowEnded()
{
    guarded([&] {
        // Rows that are not drawn leave sheetRow_ as it is. A gap's drawn row already moved down
        // in rowStarted.
        if (!rowDrawn_)
            return;
        if (role_ == RowRole::OtherRecord) {
            // File 2's record under file 1's.
            ++sheetRow_;
            out_->setRow(drawn_, sheetRow_, CellFill::Added);
            out_->number(drawn_, sheetRow_, 0, rowNumber_, {CellFill::Added, CellWeight::Bold});
            for (PendingCell& pending : otherRecord_) {
                // Pointers are set only now, after every push_back, because a growing vector moves
                // its elements and would leave earlier pointers to the copies dangling.
                if (pending.value.type == CellType::Text)
                    pending.value.text = &pending.text;
                out_->value(drawn_, sheetRow_, pending.column, pending.value, {CellFill::Added});
            }
            otherRecord_.clear();
        }
        // Moves down past the row just drawn, or past file 2's row of another record.
        ++sheetRow_;
        rowDrawn_ = false;
    });
}

void WorkbookReport::blockEnded()
{
    // Unguarded; only the drawn sheet is let go, and sheetRow_, layout_ and the flags are reset by
    // the next blockStarted.
    drawn_ = nullptr;
}

void WorkbookReport::notice(const QString& text)
{
    // Notices are only counted here; the Summary lists them.
    counts_.notice(text);
}

void WorkbookReport::comparisonEnded()
{
    guarded([&] {
        QElapsedTimer timer;
        timer.start();
        // The last Differences sheet gets its line count and filter here. With no lines at all,
        // the filter still spans the header and one row.
        listSheets_.back().second = listRow_ - 1;
        out_->filter(list_, std::max<std::uint32_t>(listRow_ - 1, 1), listColumns_ - 1);
        writeSummary();
        // Moved out before closing, so out_ is already empty afterwards. A failing close is still
        // rethrown by guarded, and later events are ignored.
        std::unique_ptr<XlsxOutput> out = std::move(out_);
        out->close();
        // Adds up over runs; only the time spent writing the Summary and closing is counted.
        writingSeconds_ += timer.nsecsElapsed() / 1e9;
    });
}

// The Summary is laid out top to bottom: title, the two files, settings, areas, written time,
// counts, notices, the sheet list, the Differences sheets and the colour key. `row` advances past
// each section with a blank row.
void WorkbookReport::writeSummary()
{
    XlsxOutput& out = *out_;
    lxw_worksheet* sheet = summary_;
    const CellStyle bold{CellFill::None, CellWeight::Bold};
    const CellStyle heading{CellFill::Header, CellWeight::Bold};
    out.setColumns(sheet, 0, 0, 34);
    out.setColumns(sheet, 1, 2, 24);
    out.setColumns(sheet, 3, 12, 14);
    std::uint32_t row = 0;
    out.text(sheet, row, 0, texts::summaryTitle(), {CellFill::None, CellWeight::Title});
    row += 2;
    for (int file = 1; file <= 2; ++file) {
        const QString& path = file == 1 ? plan_.path1 : plan_.path2;
        out.text(sheet, row++, 0, texts::fileHeading(file), heading);
        out.text(sheet, row, 0, texts::pathLabel(), bold);
        out.text(sheet, row++, 1, path);
        const QFileInfo info(path);
        // Size and modified time are written only for a file that still exists when the Summary is
        // written.
        if (info.exists()) {
            out.text(sheet, row, 0, texts::sizeLabel(), bold);
            out.number(sheet, row++, 1, double(info.size()));
            out.text(sheet, row, 0, texts::modifiedLabel(), bold);
            out.dateTime(sheet, row++, 1, serialOf(info.lastModified()));
        }
        ++row;
    }
    out.text(sheet, row, 0, texts::comparedLabel(), bold);
    out.text(sheet, row++, 1, texts::modeText(plan_.mode));
    out.text(sheet, row, 0, texts::formulasLabel(), bold);
    out.text(sheet, row++, 1, texts::formulasText(plan_.formulas));
    QStringList areas;
    if (const QString rules = pieces::rulesSentence(plan_.rules); !rules.isEmpty())
        areas << rules;
    // The range is shown from the first block. Its last cell is first + max(count, 1) - 1, so 10
    // rows from row 3 end at 12, and a zero count shows a single row.
    if (plan_.mode == CompareMode::Range && !sheets_.empty()) {
        const ComparedBlock& block = sheets_.front().block;
        const auto range = [&](std::uint32_t firstRow, std::uint32_t firstColumn) {
            return cellName(firstRow, firstColumn) + QLatin1Char(':') +
                   cellName(firstRow + std::max(block.rows, 1u) - 1, firstColumn + std::max(block.columns, 1u) - 1);
        };
        areas << texts::rangeArea(block.sheet1, range(block.firstRow1, block.firstColumn1), block.sheet2,
                                  range(block.firstRow2, block.firstColumn2));
    } else if (plan_.mode != CompareMode::WholeWorkbook && !sheets_.empty()) {
        areas << texts::keyedArea(sheets_.front().block);
    }
    areas << alignmentLines_;
    // The label shares a row with the first line; each further line takes a row of its own.
    if (!areas.isEmpty()) {
        out.text(sheet, row, 0, texts::areasLabel(), bold);
        for (const QString& line : areas)
            out.text(sheet, row++, 1, line);
    }
    out.text(sheet, row, 0, texts::writtenLabel(), bold);
    out.dateTime(sheet, row++, 1, serialOf(clock_ ? clock_() : QDateTime::currentDateTime()));
    ++row;

    out.text(sheet, row++, 0, texts::countsHeading(), heading);
    const auto count = [&](const QString& label, int number) {
        out.text(sheet, row, 0, label, bold);
        out.number(sheet, row++, 1, number);
    };
    count(texts::differencesLabel(), counts_.differences());
    count(texts::differentValuesLabel(), counts_.differentValues());
    count(texts::missingInFile1Label(), counts_.missingInFile1());
    count(texts::missingInFile2Label(), counts_.missingInFile2());
    if (plan_.formulas)
        count(texts::differentFormulasLabel(), counts_.differentFormulas());
    // These counts appear when rows were aligned, or when any row was added or removed anyway.
    if (plan_.alignRows || counts_.addedRows() || counts_.removedRows()) {
        count(texts::rowsAddedLabel(), counts_.addedRows());
        count(texts::rowsRemovedLabel(), counts_.removedRows());
    }
    if (plan_.alignColumns || counts_.addedColumns() || counts_.removedColumns()) {
        count(texts::columnsAddedLabel(), counts_.addedColumns());
        count(texts::columnsRemovedLabel(), counts_.removedColumns());
    }
    // Another record replaced whole columns in column mode and rows in any other mode, so the
    // label follows the mode.
    if (counts_.otherRecords())
        count(plan_.mode == CompareMode::Columns ? texts::columnsReplacedLabel() : texts::rowsReplacedLabel(),
              counts_.otherRecords());
    if (counts_.replacedColumns())
        count(texts::columnsReplacedLabel(), counts_.replacedColumns());
    ++row;

    out.text(sheet, row++, 0, texts::noticesHeading(), heading);
    if (counts_.notices().isEmpty())
        out.text(sheet, row++, 0, texts::noNotices());
    for (const QString& notice : counts_.notices())
        out.text(sheet, row++, 0, notice);
    ++row;

    out.text(sheet, row++, 0, texts::sheetsHeading(), heading);
    const QStringList columns = texts::sheetColumns(plan_.formulas);
    for (qsizetype c = 0; c < columns.size(); ++c)
        out.text(sheet, row, std::uint32_t(c), columns[c], bold);
    ++row;
    // The cells must follow the column order sheetColumns gives. A sheet name stays empty for a
    // file that lacks the block.
    for (const SheetEntry& entry : sheets_) {
        std::uint32_t c = 0;
        out.link(sheet, row, c++, entry.drawnName, entry.drawnName);
        if (entry.block.inFile1)
            out.text(sheet, row, c, entry.block.sheet1);
        ++c;
        if (entry.block.inFile2)
            out.text(sheet, row, c, entry.block.sheet2);
        ++c;
        const ComparisonSummary& counts = entry.counts;
        for (int number : {counts.differences(), counts.differentValues(), counts.missingInFile1(),
                           counts.missingInFile2()})
            out.number(sheet, row, c++, number);
        if (plan_.formulas)
            out.number(sheet, row, c++, counts.differentFormulas());
        for (int number : {counts.addedRows(), counts.removedRows(), counts.addedColumns(), counts.removedColumns()})
            out.number(sheet, row, c++, number);
        QStringList notes;
        if (entry.rowsCut)
            notes << texts::rowsCutNote();
        if (entry.columnsCut)
            notes << texts::columnsCutNote();
        if (entry.commentsCut)
            notes << texts::commentsCutNote(kCommentLimit);
        if (!notes.isEmpty())
            out.text(sheet, row, c, notes.join(QStringLiteral("; ")));
        ++row;
    }
    ++row;

    out.text(sheet, row++, 0, texts::differencesSheetsHeading(), heading);
    // One line per Differences sheet, linked, with the number of lines it holds.
    for (const auto& [name, rows] : listSheets_) {
        out.link(sheet, row, 0, name, name);
        out.number(sheet, row, 1, rows);
        out.text(sheet, row++, 2, texts::differencesRowsLabel());
    }
    ++row;

    out.text(sheet, row++, 0, texts::coloursHeading(), heading);
    // Each key line is filled with the colour it explains.
    for (const auto& [fill, text] : {std::pair{CellFill::Different, texts::differentColour()},
                                     std::pair{CellFill::Formula, texts::formulaColour()},
                                     std::pair{CellFill::LackingIn1, texts::lackingInFile1Colour()},
                                     std::pair{CellFill::LackingIn2, texts::lackingInFile2Colour()},
                                     std::pair{CellFill::Added, texts::addedColour()},
                                     std::pair{CellFill::Removed, texts::removedColour()},
                                     std::pair{CellFill::Gap, texts::gapColour()}})
        out.text(sheet, row++, 0, text, {fill});
}

} // namespace duolex
