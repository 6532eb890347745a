#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>

namespace duolex {

// Formulas as Excel's formula bar shows them in English ("=SUM(B2:B9)*2"):
// their references found, moved and written in relative form. Everything but
// the references (functions, names, strings, numbers, operators, spaces) is
// kept as it stands.
//
// A reference is a cell ("B8", "$B$8", "B$8"), a range of cells ("B2:B9"),
// of whole columns ("A:C") or whole rows ("3:5"), each with the sheet it
// names where it names one ("Sheet2!A1", "'Q1 2024'!A1:B2", "Sheet1:Sheet3!A1",
// "[1]Sheet1!A1"). A name that looks like no cell (TAX2023X), a function
// (LOG10(...)), a string ("A1") and the inside of a structured reference
// (Table1[A1]) are no references.

// One corner of a reference: its column and row (0 where the reference has
// none: a whole row or column) and whether each is absolute ("$").
struct ReferenceCorner {
    std::uint32_t column = 0;
    std::uint32_t row = 0;
    bool absoluteColumn = false;
    bool absoluteRow = false;
};

// What a reference names: its sheet as written (without the "!"; empty for
// the formula's own sheet) and its corners (the second equal to the first
// for a single cell).
struct FormulaReference {
    QStringView sheet;
    ReferenceCorner first;
    ReferenceCorner second;
    bool range = false;
};

// The formula with every reference replaced by what `rewrite` writes for it;
// the rest of the text as it stands.
QString rewriteReferences(QStringView formula, const std::function<QString(const FormulaReference&)>& rewrite);

// A reference written in A1 notation, as Excel writes it ("$B$2:B9",
// "Sheet2!A:C").
QString a1Text(const FormulaReference& reference);

// A sheet's name as a formula names it: as it stands when it is a plain word
// (letters, digits, "_" and ".", not starting with a digit, and not a cell
// or R1C1 reference), else in single quotes with a quote inside doubled.
QString quotedSheetName(QStringView name);

// A shared formula's text for a cell `rows` and `columns` away from its
// master: each relative part of its references moved by as much, wrapping
// round a grid of `gridRows` by `gridColumns` as Excel does; absolute parts
// kept.
QString movedFormula(QStringView formula, std::int64_t rows, std::int64_t columns, std::uint32_t gridRows,
                     std::uint32_t gridColumns);

// How far a formula's relative references reach: the lowest and highest row
// and column their relative parts name (0 for none). A copy of the formula
// moved by an offset that keeps these on the grid wraps none of them, and
// so reads the same in relative form.
struct RelativeReach {
    std::uint32_t lowRow = 0;
    std::uint32_t highRow = 0;
    std::uint32_t lowColumn = 0;
    std::uint32_t highColumn = 0;
};
RelativeReach relativeReach(QStringView formula);

// The formula as written in a cell at `row`, `column`, in relative form:
// every reference in R1C1 notation ("R[-1]C", "R2C3", "C[1]:C[3]"), so that a
// formula copied from cell to cell reads the same in each. `mapRow` and
// `mapColumn` (when given) first move a reference's rows and columns of the
// formula's own sheet where they now stand (rows of another sheet, and
// those they give 0 for, stay where they are).
QString relativeForm(QStringView formula, std::uint32_t row, std::uint32_t column,
                     const std::function<std::uint32_t(std::uint32_t)>& mapRow = {},
                     const std::function<std::uint32_t(std::uint32_t)>& mapColumn = {});

} // namespace duolex
