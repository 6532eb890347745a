/*
 * Compares a block of paired rows and columns of two sheets cell by cell and reports each row and
 * cell to a ComparisonSink. reportBlock first reports the block's shape, taken from shapeOf, and
 * each column's role. Then, row pair by row pair, it maps each side's stored cells to block
 * columns through ColumnPlaces, merges both sides by column in meet, adds formulas with
 * meetFormulas, turns the values into texts and outcomes, and reports them. When loosenedBy keeps
 * the rules, they can make unequal texts equal. In aligned blocks, LineMap moves file 1's formula
 * references to their places in file 2 before formulas are compared.
 */
#include "engine/block_comparison.h"

#include "engine/cell_text.h"
#include "engine/comparison_rules.h"
#include "spreadsheet/sheet.h"
#include "workbook/formula_text.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace duolex {
namespace {

// The block column of each sheet column of one side; -1 where the block has none.
class ColumnPlaces {
public:
    // The table covers only the range from the smallest to the largest sheet column this side
    // uses. For pairs (2,3), (4,0), (3,5) and file 1, places_ is [0, 2, 1] counted from column 2,
    // and ordered_ is false because column 3 follows column 4.
    ColumnPlaces(const std::vector<LinePair>& columns, bool secondFile)
    {
        std::uint32_t first = UINT32_MAX, last = 0;
        for (const LinePair& column : columns) {
            const std::uint32_t c = secondFile ? column.second : column.first;
            if (c) {
                first = std::min(first, c);
                last = std::max(last, c);
            }
        }
        // When the block holds no column of this side, the table stays empty and every lookup
        // gives -1.
        if (first > last)
            return;
        first_ = first;
        places_.assign(std::size_t(last - first) + 1, -1);
        std::uint32_t previous = 0;
        for (std::uint32_t j = 0; j < columns.size(); ++j) {
            const std::uint32_t c = secondFile ? columns[j].second : columns[j].first;
            if (!c)
                continue;
            places_[c - first] = std::int32_t(j);
            ordered_ = ordered_ && c > previous;
            previous = c;
        }
    }

    std::int64_t of(std::uint32_t column) const
    {
        // Columns before first_ or past the table give -1, as do columns inside the range that
        // have no block column.
        if (column < first_ || column - first_ >= places_.size())
            return -1;
        return places_[column - first_];
    }
    // Sheet columns left to right stand in the block's order (nothing moved).
    bool ordered() const { return ordered_; }

private:
    std::uint32_t first_ = 0;
    std::vector<std::int32_t> places_;
    bool ordered_ = true;
};

// The value of a stored cell of one side (none: an empty cell).
CellValue valueOf(const Sheet* sheet, const StoredCell* cell) { return cell ? sheet->valueOf(*cell) : CellValue{}; }

// A stored cell of one side's row, at its block column.
struct Placed {
    std::uint32_t column;
    const StoredCell* cell;
};

// The stored cells of one side's row that the block holds, by block column.
void placeRow(const Sheet* sheet, std::uint32_t row, const ColumnPlaces& places, std::vector<Placed>& placed)
{
    placed.clear();
    // A null sheet or row 0 means this side has no line here, as for an added or removed row, so
    // nothing is placed.
    if (!sheet || row == 0)
        return;
    for (const StoredCell& cell : sheet->storedCells(row, row)) {
        const std::int64_t j = places.of(cell.column);
        if (j >= 0)
            placed.push_back({std::uint32_t(j), &cell});
    }
    // meet needs each list ascending by block column; when the sheet order already matches the
    // block's, the cells stay in the order storedCells yields.
    if (!places.ordered())
        std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.column < b.column; });
}

// The cells of a row that hold a value (or, formulas compared, a formula) on
// either side, left to right.
struct Met {
    std::uint32_t column;
    const StoredCell* cell1;
    const StoredCell* cell2;
    const FormulaCell* formula1 = nullptr;
    const FormulaCell* formula2 = nullptr;
};

void meet(const std::vector<Placed>& side1, const std::vector<Placed>& side2, std::vector<Met>& met)
{
    met.clear();
    std::size_t a = 0, b = 0;
    // This is a merge of two lists ascending by column: a column found on one side only gets a
    // null cell for the other, and a column found on both yields a single entry holding both
    // cells.
    while (a < side1.size() || b < side2.size()) {
        if (b == side2.size() || (a < side1.size() && side1[a].column < side2[b].column)) {
            met.push_back({side1[a].column, side1[a].cell, nullptr});
            ++a;
        } else if (a == side1.size() || side2[b].column < side1[a].column) {
            met.push_back({side2[b].column, nullptr, side2[b].cell});
            ++b;
        } else {
            met.push_back({side1[a].column, side1[a].cell, side2[b].cell});
            ++a;
            ++b;
        }
    }
}

// A formula of one side's row, at its block column.
struct PlacedFormula {
    std::uint32_t column;
    const FormulaCell* formula;
};

void placeFormulas(const Sheet* sheet, std::uint32_t row, const ColumnPlaces& places,
                   std::vector<PlacedFormula>& placed)
{
    placed.clear();
    if (!sheet || row == 0)
        return;
    for (const FormulaCell& formula : sheet->formulas(row, row)) {
        const std::int64_t j = places.of(formula.column);
        if (j >= 0)
            placed.push_back({std::uint32_t(j), &formula});
    }
    if (!places.ordered())
        std::sort(placed.begin(), placed.end(),
                  [](const PlacedFormula& a, const PlacedFormula& b) { return a.column < b.column; });
}

// Adds each side's formulas to the cells met, a formula without a value
// making a cell of its own.
void meetFormulas(const std::vector<PlacedFormula>& side1, const std::vector<PlacedFormula>& side2,
                  std::vector<Met>& met, std::vector<Met>& merged)
{
    // With no formula on either side, `met` is left untouched and `merged` goes unused.
    if (side1.empty() && side2.empty())
        return;
    merged.clear();
    std::size_t m = 0, a = 0, b = 0;
    while (m < met.size() || a < side1.size() || b < side2.size()) {
        // The smallest column still waiting in any of the three lists is taken next; UINT32_MAX
        // only stands for a list that is used up.
        std::uint32_t column = UINT32_MAX;
        if (m < met.size())
            column = met[m].column;
        if (a < side1.size())
            column = std::min(column, side1[a].column);
        if (b < side2.size())
            column = std::min(column, side2[b].column);
        Met cell{column, nullptr, nullptr};
        if (m < met.size() && met[m].column == column)
            cell = met[m++];
        if (a < side1.size() && side1[a].column == column)
            cell.formula1 = side1[a++].formula;
        if (b < side2.size() && side2[b].column == column)
            cell.formula2 = side2[b++].formula;
        merged.push_back(cell);
    }
    met.swap(merged);
}

// Where each of file 1's rows or columns stands in file 2 (0: nowhere), for
// moving the references of its formulas.
class LineMap {
public:
    LineMap() = default;
    // The table is indexed by file 1's line and grows as needed; a line only in file 2 (first 0)
    // has nothing to map from.
    explicit LineMap(const std::vector<LinePair>& lines)
    {
        for (const LinePair& line : lines) {
            if (!line.first)
                continue;
            if (line.first >= to_.size())
                to_.resize(std::size_t(line.first) + 1, 0);
            to_[line.first] = line.second;
        }
    }
    // Lines past the table, and lines never listed, map to 0.
    std::uint32_t operator()(std::uint32_t line) const { return line < to_.size() ? to_[line] : 0; }

private:
    std::vector<std::uint32_t> to_;
};

} // namespace

CellOutcome cellOutcome(const CellValue& value1, const CellValue& value2, const QString& text1, const QString& text2,
                        const ComparisonRules* rules, bool& byRule)
{
    // The text outcome stands unless it is unequal and the rules call the pair equal; byRule tells
    // that case apart from plain equality.
    const CellOutcome outcome = cellOutcome(text1, text2);
    byRule = outcome != CellOutcome::Equal && rules && rules->equalByRule(value1, value2, text1, text2);
    return byRule ? CellOutcome::Equal : outcome;
}

// Rules that never widen equality give null, so the comparison skips rule checks altogether.
const ComparisonRules* loosenedBy(const ComparisonRules& rules) { return rules.widensEquality() ? &rules : nullptr; }

std::vector<LinePair> withoutSkipped(std::vector<LinePair> lines, const AreaList& skipped)
{
    if (skipped.isEmpty())
        return lines;
    // A pair is dropped when the line on either side is skipped, even if the line on the other
    // side is not.
    std::erase_if(lines, [&](const LinePair& line) {
        return (line.first && skipped.contains(line.first)) || (line.second && skipped.contains(line.second));
    });
    return lines;
}

PairedBlock PairedBlock::of(const ComparisonPlan& plan, const Sheet* sheet1, const Sheet* sheet2)
{
    PairedBlock block;
    block.format = &plan.textFormat;
    block.formulas = plan.formulas;
    block.sheet1 = sheet1;
    block.sheet2 = sheet2;
    // block.rules is null when the plan's rules make no further texts equal.
    block.rules = loosenedBy(plan.rules);
    return block;
}

std::vector<LinePair> PairedBlock::inPlace(std::uint32_t first1, std::uint32_t first2, std::uint32_t count)
{
    // Lines are paired in step from each start: starts 3 and 5 with count 2 give (3,5) and (4,6).
    std::vector<LinePair> lines(count);
    for (std::uint32_t k = 0; k < count; ++k)
        lines[k] = {first1 + k, first2 + k};
    return lines;
}

BlockShape shapeOf(const PairedBlock& block)
{
    BlockShape shape;
    shape.rows = std::uint32_t(block.rows.size());
    shape.columns = block.columns;
    const ColumnPlaces places1(block.columns, false), places2(block.columns, true);
    std::vector<char> held(block.columns.size(), 0);
    std::vector<Placed> cells;
    std::vector<PlacedFormula> formulas;
    for (std::uint32_t k = 0; k < block.rows.size(); ++k) {
        bool rowHeld = false;
        for (const auto& [sheet, row, places] : {std::tuple{block.sheet1, block.rows[k].first, &places1},
                                                 std::tuple{block.sheet2, block.rows[k].second, &places2}}) {
            placeRow(sheet, row, *places, cells);
            // values counts the stored cells of both sides, so a cell held by both counts twice;
            // formulas alone add nothing to it.
            shape.values += cells.size();
            rowHeld = rowHeld || !cells.empty();
            for (const Placed& cell : cells)
                held[cell.column] = 1;
            // A formula whose value the file does not hold is a cell to draw too.
            if (block.formulas) {
                placeFormulas(sheet, row, *places, formulas);
                rowHeld = rowHeld || !formulas.empty();
                for (const PlacedFormula& formula : formulas)
                    held[formula.column] = 1;
            }
        }
        // valueRows and valueColumns hold block indexes, not sheet numbers.
        if (rowHeld)
            shape.valueRows.push_back(k);
    }
    for (std::uint32_t j = 0; j < held.size(); ++j)
        if (held[j])
            shape.valueColumns.push_back(j);
    return shape;
}

void reportBlock(const PairedBlock& block, ComparedBlock described, ComparisonSink& result, RunControl& control)
{
    described.shape = std::make_shared<const BlockShape>(shapeOf(block));
    result.blockStarted(described);
    for (std::uint32_t j = 0; j < block.columns.size(); ++j) {
        const auto [c1, c2] = block.columns[j];
        // Replaced is reported by file 1's column. Shown reports a paired column by file 1's
        // number, a column only in file 1 as removed, and a column only in file 2 as added.
        switch (block.columnRoles[j]) {
        case ColumnRole::None:
            break;
        case ColumnRole::Replaced:
            result.columnReplaced(c1);
            break;
        case ColumnRole::Shown:
            if (c1 && c2)
                result.columnShown(c1);
            else if (c1)
                result.columnRemoved(c1);
            else
                result.columnAdded(c2);
            break;
        }
    }

    const Sheet* sheet1 = block.sheet1;
    const Sheet* sheet2 = block.sheet2;
    const CellTextFormat& format = *block.format;
    const ColumnPlaces places1(block.columns, false), places2(block.columns, true);
    std::vector<Placed> cells1, cells2;
    std::vector<PlacedFormula> formulas1, formulas2;
    std::vector<Met> met, merged;
    // The maps are built only when formulas are compared in an aligned block; otherwise they stay
    // empty and map every line to 0.
    const LineMap rowsIn2 = block.formulas && block.aligned ? LineMap(block.rows) : LineMap();
    const LineMap columnsIn2 = block.formulas && block.aligned ? LineMap(block.columns) : LineMap();
    // The std::function objects refer to the maps through std::cref and do not copy them, so the
    // maps must outlive every call made through them.
    const std::function<std::uint32_t(std::uint32_t)> mapRow = std::cref(rowsIn2);
    const std::function<std::uint32_t(std::uint32_t)> mapColumn = std::cref(columnsIn2);
    // A cell's formula in relative form is its pool formula's at its anchor;
    // copies of one formula repeat row after row, so the last few are kept.
    struct RelativeCache {
        // There are 64 slots, chosen by formula id modulo 64, so formulas 5 and 69 evict each
        // other. A slot is reused while its id matches; an empty relative form counts as not kept
        // and is worked out again.
        std::array<std::pair<std::uint32_t, QString>, 64> kept{};
        const QString& of(const Sheet* sheet, const FormulaCell& cell)
        {
            auto& [id, relative] = kept[cell.formula % kept.size()];
            if (relative.isEmpty() || id != cell.formula) {
                const StoredFormula& formula = sheet->storedFormula(cell);
                id = cell.formula;
                relative = relativeForm(formula.text, formula.row, formula.column);
            }
            // The returned reference stays valid only until its slot is filled again, so it must
            // be used before the next call.
            return relative;
        }
    } relative1, relative2;
    // Whether the formulas of two cells differ, each read where it stands.
    // Two formula texts differ unless the rules make them equal (letter case aside).
    const ComparisonRules* rules = block.rules;
    const auto differ = [rules](const QString& formula1, const QString& formula2) {
        return formula1 != formula2 && !(rules && rules->formulasEqual(formula1, formula2));
    };
    const auto formulasDiffer = [&](const FormulaCell* cell1, const FormulaCell* cell2, std::uint32_t r2,
                                    std::uint32_t c2) {
        // A formula on one side only always differs; this point is reached only when at least one
        // side has a formula.
        if (!cell1 || !cell2)
            return cell1 != cell2;
        // Aligned blocks can move lines, so file 1's formula is rewritten as if it stood at file
        // 2's row and column, with its references moved through the line maps, and then compared
        // with file 2's relative form.
        if (block.aligned)
            return differ(relativeForm(sheet1->formulaText(*cell1), r2, c2, mapRow, mapColumn),
                          relative2.of(sheet2, *cell2));
        const StoredFormula& formula1 = sheet1->storedFormula(*cell1);
        const StoredFormula& formula2 = sheet2->storedFormula(*cell2);
        // Anchored alike, two formulas read alike where their texts do.
        if (formula1.row == formula2.row && formula1.column == formula2.column)
            return differ(formula1.text, formula2.text);
        // Formulas anchored in different places are compared in relative form, and the caches keep
        // that cheap for formulas copied down many rows.
        return differ(relative1.of(sheet1, *cell1), relative2.of(sheet2, *cell2));
    };
    std::vector<QString> texts1, texts2;
    std::vector<CellValue> values1, values2;
    const bool keepValues = rules || result.wantsValues();
    const QString none;
    QString shown;
    const std::uint64_t rowCount = block.rows.size();
    for (std::uint32_t k = 0; k < rowCount; ++k) {
        const auto [r1, r2] = block.rows[k];
        const RowComparison how = block.rowComparison[k];
        // A left-out row is reported with no cells and still counts toward progress.
        if (how == RowComparison::LeftOut) {
            result.rowStarted(r1, RowRole::LeftOut);
            result.rowEnded();
            control.progress(k + 1, rowCount);
            continue;
        }
        placeRow(sheet1, r1, places1, cells1);
        placeRow(sheet2, r2, places2, cells2);
        meet(cells1, cells2, met);
        if (block.formulas) {
            placeFormulas(sheet1, r1, places1, formulas1);
            placeFormulas(sheet2, r2, places2, formulas2);
            meetFormulas(formulas1, formulas2, met, merged);
        }
        texts1.resize(met.size());
        texts2.resize(met.size());
        // The values the texts are made of are kept only for the rules and
        // for listeners that write values as what they are: otherwise a cell
        // costs what it did.
        if (keepValues) {
            values1.resize(met.size());
            values2.resize(met.size());
        }
        // Fills the texts, and the values when they are kept, for entry m of met.
        const auto textsOf = [&](std::size_t m) {
            const CellValue value1 = valueOf(sheet1, met[m].cell1);
            const CellValue value2 = valueOf(sheet2, met[m].cell2);
            compareCellTexts(value1, value2, texts1[m], texts2[m], format);
            if (keepValues) {
                values1[m] = value1;
                values2[m] = value2;
            }
        };
        // byRule is shared by every cell of the row and holds what the latest outcomeOf call
        // found; with no rules it stays false.
        bool byRule = false;
        const auto outcomeOf = [&](std::size_t m) {
            if (!rules)
                return cellOutcome(texts1[m], texts2[m]);
            return cellOutcome(values1[m], values2[m], texts1[m], texts2[m], rules, byRule);
        };
        const auto isKey = [&](std::size_t m) {
            return how == RowComparison::Keys || (how == RowComparison::Record && block.keyColumns[met[m].column]);
        };
        // A row missing in file 1 is reported as added, and one missing in file 2 as removed.
        RowRole role = !r1 ? RowRole::Added : !r2 ? RowRole::Removed : RowRole::Compared;
        if (how == RowComparison::Record) {
            // The identifying values decide whether the pair is the same record.
            bool keyDiffers = false;
            // The first pass reads only key cells; any unequal key makes the pair a different
            // record.
            for (std::size_t m = 0; m < met.size(); ++m) {
                if (!isKey(m))
                    continue;
                textsOf(m);
                keyDiffers = keyDiffers || outcomeOf(m) != CellOutcome::Equal;
            }
            role = keyDiffers ? RowRole::OtherRecord : RowRole::SameRecord;
        }
        // The row is reported by file 1's number, or by file 2's when file 1 has none.
        result.rowStarted(r1 ? r1 : r2, role);
        for (std::size_t m = 0; m < met.size(); ++m) {
            const std::uint32_t column = met[m].column;
            const auto [c1, c2] = block.columns[column];
            if (how == RowComparison::Record && !isKey(m)) {
                // Outside the key, a record is shown with file 1's values.
                shown = met[m].cell1 ? CompareCellText(sheet1->valueOf(*met[m].cell1), format) : QString();
                // Text 2 stays empty, because a non-key cell of a record is not compared.
                ComparedCell uncompared{r1, c1, r2, c2, shown, none, CellOutcome::Uncompared, false, column};
                if (keepValues) {
                    uncompared.value1 = valueOf(sheet1, met[m].cell1);
                    uncompared.value2 = valueOf(sheet2, met[m].cell2);
                }
                result.cellCompared(uncompared);
                continue;
            }
            // Record rows already filled their key texts in the first pass.
            if (how != RowComparison::Record)
                textsOf(m);
            // outcomeOf runs inside this initializer, so the byRule read on the next line belongs
            // to this cell. A side without its row gets column 0.
            ComparedCell compared{r1, r1 ? c1 : 0, r2, r2 ? c2 : 0, texts1[m], texts2[m], outcomeOf(m), isKey(m), column};
            compared.equalByRule = byRule;
            if (keepValues) {
                compared.value1 = values1[m];
                compared.value2 = values2[m];
            }
            if (block.formulas && (met[m].formula1 || met[m].formula2)) {
                compared.formulasDiffer = formulasDiffer(met[m].formula1, met[m].formula2, r2, c2);
                // Equal values with unequal formulas are reported as a formula difference.
                if (compared.formulasDiffer && compared.outcome == CellOutcome::Equal)
                    compared.outcome = CellOutcome::FormulaDifferent;
                // The formulas are attached to the cell only when its outcome is not Equal.
                if (compared.outcome != CellOutcome::Equal) {
                    compared.formula1 = CellFormula(sheet1, met[m].formula1);
                    compared.formula2 = CellFormula(sheet2, met[m].formula2);
                }
            }
            result.cellCompared(compared);
        }
        result.rowEnded();
        control.progress(k + 1, rowCount);
    }
    result.blockEnded();
}

// Empty when this side has no formula at the cell.
QString CellFormula::text() const { return cell_ ? sheet_->formulaText(*cell_) : QString(); }

} // namespace duolex
