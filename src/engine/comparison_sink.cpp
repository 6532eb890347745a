/*
 * Classifies a cell from its two texts, relays every comparison event to several listeners, and
 * counts a run into a summary. SinkFanOut holds raw pointers it never deletes and relays each
 * event to them in construction order, so a listener that throws keeps the later ones from hearing
 * that event. ComparisonSummary resets itself on runStarted and tallies roles and outcomes as
 * blocks, rows and cells arrive. comparisonEnded and runEnded record whether the run was published
 * and how many statements failed, and the text forms read these tallies afterwards.
 */
#include "engine/comparison_sink.h"

#include "common/failure.h"
#include "engine/area_list.h"

#include <algorithm>

namespace duolex {

// Equal texts are tested first, so two empty texts are Equal; otherwise an empty side is missing
// there: ("5", "") is MissingInFile2 and ("", "5") MissingInFile1. It never returns Uncompared or
// FormulaDifferent.
CellOutcome cellOutcome(const QString& text1, const QString& text2)
{
    if (text1 == text2)
        return CellOutcome::Equal;
    if (text2.isEmpty())
        return CellOutcome::MissingInFile2;
    if (text1.isEmpty())
        return CellOutcome::MissingInFile1;
    return CellOutcome::Different;
}

// Null pointers are dropped, so a caller may pass nullptr for a listener it does not have.
SinkFanOut::SinkFanOut(std::initializer_list<ComparisonSink*> sinks)
{
    for (ComparisonSink* sink : sinks)
        if (sink)
            sinks_.push_back(sink);
}

// One listener asking is enough, so the values are filled for every listener once any wants them.
bool SinkFanOut::wantsValues() const
{
    return std::any_of(sinks_.begin(), sinks_.end(), [](const ComparisonSink* sink) { return sink->wantsValues(); });
}

void SinkFanOut::runStarted(const ComparisonPlan& plan)
{
    for (ComparisonSink* sink : sinks_)
        sink->runStarted(plan);
}

void SinkFanOut::blocksPlanned(const std::vector<ComparedBlock>& blocks)
{
    for (ComparisonSink* sink : sinks_)
        sink->blocksPlanned(blocks);
}

void SinkFanOut::blockStarted(const ComparedBlock& block)
{
    for (ComparisonSink* sink : sinks_)
        sink->blockStarted(block);
}

void SinkFanOut::columnShown(std::uint32_t column)
{
    for (ComparisonSink* sink : sinks_)
        sink->columnShown(column);
}

void SinkFanOut::columnReplaced(std::uint32_t column)
{
    for (ComparisonSink* sink : sinks_)
        sink->columnReplaced(column);
}

void SinkFanOut::columnRemoved(std::uint32_t column1)
{
    for (ComparisonSink* sink : sinks_)
        sink->columnRemoved(column1);
}

void SinkFanOut::columnAdded(std::uint32_t column2)
{
    for (ComparisonSink* sink : sinks_)
        sink->columnAdded(column2);
}

void SinkFanOut::rowStarted(std::uint32_t row, RowRole role)
{
    for (ComparisonSink* sink : sinks_)
        sink->rowStarted(row, role);
}

void SinkFanOut::cellCompared(const ComparedCell& cell)
{
    for (ComparisonSink* sink : sinks_)
        sink->cellCompared(cell);
}

void SinkFanOut::rowEnded()
{
    for (ComparisonSink* sink : sinks_)
        sink->rowEnded();
}

void SinkFanOut::blockEnded()
{
    for (ComparisonSink* sink : sinks_)
        sink->blockEnded();
}

void SinkFanOut::notice(const QString& text)
{
    for (ComparisonSink* sink : sinks_)
        sink->notice(text);
}

void SinkFanOut::comparisonEnded()
{
    for (ComparisonSink* sink : sinks_)
        sink->comparisonEnded();
}

void SinkFanOut::runEnded(const RunEnd& end)
{
    for (ComparisonSink* sink : sinks_)
        sink->runEnded(end);
}

void ComparisonSummary::runStarted(const ComparisonPlan& plan)
{
    *this = ComparisonSummary();
    formulas_ = plan.formulas;
}

void ComparisonSummary::blockStarted(const ComparedBlock& block)
{
    // A rows block is identified by columns and a columns block by rows, so the list is written in
    // the other kind; a keyed block with an empty list leaves comparedPart_ as it was.
    if (!block.keyed)
        return;
    const bool rows = block.kind == BlockKind::Rows;
    const QString list = plainListText(block.identifying, rows ? LineKind::Columns : LineKind::Rows);
    if (list.isEmpty())
        return;
    comparedPart_ = QStringLiteral(" in the identifying %1 %2")
                        .arg(rows ? QStringLiteral("columns") : QStringLiteral("rows"), quotedText(list));
}

void ComparisonSummary::columnReplaced(std::uint32_t) { ++replacedColumns_; }

void ComparisonSummary::columnRemoved(std::uint32_t) { ++removedColumns_; }
void ComparisonSummary::columnAdded(std::uint32_t) { ++addedColumns_; }

// Only OtherRecord, Added and Removed rows are counted; Compared, SameRecord and LeftOut rows add
// nothing.
void ComparisonSummary::rowStarted(std::uint32_t, RowRole role)
{
    if (role == RowRole::OtherRecord)
        ++otherRecords_;
    else if (role == RowRole::Added)
        ++addedRows_;
    else if (role == RowRole::Removed)
        ++removedRows_;
}

void ComparisonSummary::cellCompared(const ComparedCell& cell)
{
    // Equal and Uncompared cells add nothing, so differences() counts exactly the outcomes
    // isDifference accepts.
    switch (cell.outcome) {
    case CellOutcome::Different:
        ++different_;
        break;
    case CellOutcome::MissingInFile1:
        ++missingIn1_;
        break;
    case CellOutcome::MissingInFile2:
        ++missingIn2_;
        break;
    case CellOutcome::FormulaDifferent:
        ++differentFormulas_;
        break;
    case CellOutcome::Equal:
    case CellOutcome::Uncompared:
        break;
    }
}

void ComparisonSummary::notice(const QString& text) { notices_ << text; }

// Set only when this listener hears comparisonEnded; a run that stops part way, or an earlier
// listener that throws, leaves published() false.
void ComparisonSummary::comparisonEnded() { published_ = true; }

void ComparisonSummary::runEnded(const RunEnd& end)
{
    // Only runEnded sets ended_, so succeeded() is false for a run that stops before its end,
    // whatever its counts.
    ended_ = true;
    failures_ = end.failures;
}

QString ComparisonSummary::formulasPart() const
{
    // Empty unless formulas were compared; singular only for exactly one, so 3 gives ", 3
    // formulas".
    if (!formulas_)
        return {};
    return differentFormulas_ == 1 ? QStringLiteral(", 1 formula")
                                   : QStringLiteral(", %1 formulas").arg(differentFormulas_);
}

QString ComparisonSummary::countsLine() const
{
    // Always plural, and the total includes formulas: 9 different, 3 missing and 2 formulas give
    // "14 differences: 9 different, 3 missing, 2 formulas".
    return QStringLiteral("%1 differences%2: %3 different, %4 missing%5")
        .arg(differences())
        .arg(comparedPart_)
        .arg(differentValues())
        .arg(missingValues())
        .arg(formulasPart());
}

QString ComparisonSummary::text() const
{
    // With no differences the counts are left out entirely; otherwise one missing cell gives "1
    // difference: 0 different, 1 missing".
    if (differences() == 0)
        return QStringLiteral("No differences") + comparedPart_;
    return QStringLiteral("%1 %2%3: %4 different, %5 missing%6")
        .arg(differences())
        .arg(differences() == 1 ? QStringLiteral("difference") : QStringLiteral("differences"))
        .arg(comparedPart_)
        .arg(differentValues())
        .arg(missingValues())
        .arg(formulasPart());
}


} // namespace duolex
