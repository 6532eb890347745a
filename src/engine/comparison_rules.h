#pragma once

#include "engine/area_list.h"
#include "engine/comparison_request.h"
#include "workbook/cell_value.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace duolex {

// The names a reader of rule texts gives the fields in its mistakes: the
// captions of the "Options..." dialog, or duolex-diff's options.
struct RuleCaptions {
    QString tolerance = QStringLiteral("Tolerance");
    QString relativeTolerance = QStringLiteral("Relative tolerance");
    QString skipSheets = QStringLiteral("Skip sheets");
    QString skipColumns = QStringLiteral("Skip columns");
    QString skipRows = QStringLiteral("Skip rows");
};

// The rules of a run, read from their texts. Rules only widen equality:
// two cells whose comparison texts are equal are equal whatever the rules
// say; two whose texts differ may be equal by a rule:
// - two numbers, or two dates and times (as their serials), that differ by
//   at most the tolerance, or by at most the relative tolerance times the
//   larger of their magnitudes (either, when both are given). A number
//   against a text, a date or a boolean is never equal by tolerance;
// - two texts that read alike once each run of blanks (spaces, tabs, line
//   breaks, no-break and other Unicode spaces) counts as one space and the
//   blanks at their ends as none, and once letter case is set aside (full
//   Unicode case folding: "ß" equals "SS", "ς" equals "Σ").
// Skipped sheets are left out of the whole-workbook comparison (matched
// against each file's sheet names, letter case aside); skipped columns and
// rows out of every mode, in both files.
class ComparisonRules {
public:
    // Reads the texts. Throws UserMistake naming the field (by `captions`)
    // and its value for the first that does not read: a tolerance that is
    // no number of 0 or more, an empty sheet name, a list that is not one.
    static ComparisonRules read(const RuleTexts& texts, const RuleCaptions& captions = {});

    // No rule is given: every cell compared exactly, nothing left out.
    bool isEmpty() const { return !widensEquality() && skippedSheets_.isEmpty() && !skipsLines(); }
    // Some cells whose texts differ may be equal.
    bool widensEquality() const { return tolerance_ || relativeTolerance_ || ignoreCase_ || ignoreBlanks_; }
    // Texts are compared in another form than their own.
    bool foldsTexts() const { return ignoreCase_ || ignoreBlanks_; }

    // Whether two cells whose comparison texts (`text1`, `text2`) differ are
    // equal by the rules.
    bool equalByRule(const CellValue& value1, const CellValue& value2, const QString& text1,
                     const QString& text2) const;
    // Whether two numbers are within the tolerances (false without any).
    bool withinTolerance(double number1, double number2) const;
    // A text as the rules compare it (blanks, then case); as it is when
    // they set nothing aside.
    QString comparedText(const QString& text) const;
    // textHash(comparedText(text)), without making the text where it is
    // plain ASCII.
    std::uint64_t comparedTextHash(QStringView text) const;
    // Formulas compared: whether two formula texts that differ are equal,
    // letter case aside when case is ignored.
    bool formulasEqual(const QString& formula1, const QString& formula2) const;

    bool skipsSheet(const QString& name) const;
    bool skipsLines() const { return !skippedColumns_.isEmpty() || !skippedRows_.isEmpty(); }
    const AreaList& skippedColumns() const { return skippedColumns_; }
    const AreaList& skippedRows() const { return skippedRows_; }
    // A narrowed comparison compares the sheets chosen: no sheet is skipped.
    void keepEverySheet() { skippedSheets_.clear(); }

    // The rules as they are stated: the tolerances as typed (empty: none)
    // and as numbers, the sheet names as typed, the lists written plainly
    // ("C, F-H"; empty: none).
    const QString& toleranceText() const { return toleranceText_; }
    const QString& relativeToleranceText() const { return relativeToleranceText_; }
    std::optional<double> tolerance() const { return tolerance_; }
    std::optional<double> relativeTolerance() const { return relativeTolerance_; }
    bool ignoresCase() const { return ignoreCase_; }
    bool ignoresBlanks() const { return ignoreBlanks_; }
    const QStringList& skippedSheets() const { return skippedSheets_; }
    const QString& skippedColumnsText() const { return skippedColumnsText_; }
    const QString& skippedRowsText() const { return skippedRowsText_; }

private:
    std::optional<double> tolerance_;
    std::optional<double> relativeTolerance_;
    QString toleranceText_;
    QString relativeToleranceText_;
    bool ignoreCase_ = false;
    bool ignoreBlanks_ = false;
    QStringList skippedSheets_;
    QStringList sheetPatterns_; // case folded
    AreaList skippedColumns_;
    AreaList skippedRows_;
    QString skippedColumnsText_;
    QString skippedRowsText_;
};

// Full Unicode case folding, the same in every locale: "Straße" and
// "STRASSE" fold alike, "İ" folds to "i" with a combining dot above, final
// and other sigmas alike.
QString foldedCase(const QString& text);
// Each run of blanks as one space, none at the ends.
QString collapsedBlanks(const QString& text);
// Whether `name` matches `pattern`, both case folded: "*" stands for any run
// of characters, "?" for any one.
bool matchesPattern(const QString& name, const QString& pattern);

} // namespace duolex
