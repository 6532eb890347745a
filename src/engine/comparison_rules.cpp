/*
 * Reads a run's rule texts into a ComparisonRules and applies them: tolerance tests for numbers
 * and dates, blank collapsing and case folding for texts, and wildcard matching for skipped sheet
 * names. read parses every field once, throwing UserMistake for the first that does not read, and
 * keeps both the parsed values and their plain texts so the rules can be restated. equalByRule is
 * for cells whose comparison texts already differ. comparedTextHash's ASCII path must give exactly
 * the text comparedText would, since its hash stands in for that text.
 */
#include "engine/comparison_rules.h"

#include "common/failure.h"
#include "engine/cell_text.h"
#include "workbook/cell_reference.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace duolex {
namespace {

// Blank text means the tolerance is not set (nullopt); otherwise parseDecimal must accept it, or
// the mistake names the caption and the typed text.
std::optional<double> readTolerance(const QString& text, const QString& caption)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<double> value = parseDecimal(text);
    if (!value)
        throw UserMistake(QStringLiteral("%1 \"%2\": not a number of 0 or more (digits with a decimal point, such "
                                         "as 0.001 or 1e-9)")
                              .arg(caption, quotedText(text)));
    return value;
}

// Dates count as numbers, so two dates compare by their serials under the tolerances.
bool isNumeric(const CellValue& value) { return value.type == CellType::Number || value.type == CellType::Date; }

} // namespace

ComparisonRules ComparisonRules::read(const RuleTexts& texts, const RuleCaptions& captions)
{
    ComparisonRules rules;
    rules.tolerance_ = readTolerance(texts.Tolerance, captions.tolerance);
    rules.relativeTolerance_ = readTolerance(texts.RelativeTolerance, captions.relativeTolerance);
    // Only a tolerance that parsed keeps its trimmed text, so toleranceText is empty exactly when
    // no tolerance is set.
    if (rules.tolerance_)
        rules.toleranceText_ = texts.Tolerance.trimmed();
    if (rules.relativeTolerance_)
        rules.relativeToleranceText_ = texts.RelativeTolerance.trimmed();
    rules.ignoreCase_ = texts.IgnoreCase;
    rules.ignoreBlanks_ = texts.IgnoreBlanks;
    // Duplicates are dropped by exact, case-sensitive comparison, so "Data" and "data" both stay;
    // each kept name adds its folded pattern, keeping the two lists in step.
    for (const QString& name : texts.SkipSheets) {
        if (name.isEmpty())
            throw UserMistake(QStringLiteral("%1 \"\": names no sheet (a sheet name is needed; * and ? stand for "
                                             "any characters and any one)")
                                  .arg(captions.skipSheets));
        if (!rules.skippedSheets_.contains(name)) {
            rules.skippedSheets_ << name;
            rules.sheetPatterns_ << foldedCase(name);
        }
    }
    rules.skippedColumns_ = AreaList::parse(texts.SkipColumns, LineKind::Columns, captions.skipColumns);
    rules.skippedRows_ = AreaList::parse(texts.SkipRows, LineKind::Rows, captions.skipRows);
    rules.skippedColumnsText_ = plainListText(texts.SkipColumns, LineKind::Columns);
    rules.skippedRowsText_ = plainListText(texts.SkipRows, LineKind::Rows);
    return rules;
}

// Either test alone suffices: with tolerance 0.01, 1.000 and 1.005 differ by 0.005 and pass; with
// only relative tolerance 0.001, 1000 and 1000.5 differ by 0.5, within 0.001 × 1000.5 = 1.0005.
// With neither set the result is false, and a NaN on either side fails every comparison.
bool ComparisonRules::withinTolerance(double number1, double number2) const
{
    double difference = std::fabs(number1 - number2);
    double larger = std::max(std::fabs(number1), std::fabs(number2));
    double scale = 1;
    // Far apart near the largest doubles, the difference itself overflows:
    // halved, both sides compare as they would unbounded.
    if (std::isinf(difference)) {
        difference = std::fabs(number1 / 2 - number2 / 2);
        larger /= 2;
        // The absolute tolerance is halved like the difference, so |a−b|/2 ≤ t/2 tests the same
        // thing; the relative side needs no scale since difference and larger were both halved.
        scale = 0.5;
    }
    return (tolerance_ && difference <= *tolerance_ * scale) ||
           (relativeTolerance_ && difference <= *relativeTolerance_ * larger);
}

bool ComparisonRules::equalByRule(const CellValue& value1, const CellValue& value2, const QString& text1,
                                  const QString& text2) const
{
    // Tolerance applies only when both values have the same numeric type, so a number against a
    // date falls through to the text test; without any tolerance, numbers are compared by their
    // texts too.
    if ((tolerance_ || relativeTolerance_) && value1.type == value2.type && isNumeric(value1))
        return withinTolerance(value1.number, value2.number);
    return foldsTexts() && comparedText(text1) == comparedText(text2);
}

QString ComparisonRules::comparedText(const QString& text) const
{
    // Blanks are collapsed first, then case folded: "  Foo\tBAR " with both rules gives "foo bar".
    QString compared = ignoreBlanks_ ? collapsedBlanks(text) : text;
    return ignoreCase_ ? foldedCase(compared) : compared;
}

std::uint64_t ComparisonRules::comparedTextHash(QStringView text) const
{
    // ASCII folds by letter and its blanks are its spaces and controls, so
    // the compared form is made in place; any other character takes the
    // full way.
    constexpr qsizetype kLongest = 256;
    // Each input unit writes at most one unit (a pending space replaces at least one skipped
    // blank), so a text of up to kLongest units fits the buffer.
    char16_t folded[kLongest];
    qsizetype length = 0;
    bool blank = false;
    if (text.size() <= kLongest) {
        for (const QChar ch : text) {
            const char16_t unit = ch.unicode();
            // Any non-ASCII unit abandons the buffer, since full folding and Unicode blanks need
            // the general path.
            if (unit >= 0x80)
                return textHash(comparedText(text.toString()));
            // Space and tab through carriage return are the ASCII units QChar::isSpace accepts, so
            // this matches collapsedBlanks; with ignoreBlanks off they are copied as they are.
            if (ignoreBlanks_ && (unit == u' ' || (unit >= u'\t' && unit <= u'\r'))) {
                blank = true;
                continue;
            }
            // Leading blanks are dropped while length is 0, and trailing ones never emit, since a
            // space is written only before a following character.
            if (blank && length > 0)
                folded[length++] = u' ';
            blank = false;
            // Adding 32 lowercases A to Z, which is what full folding does in ASCII: "Ab  C"
            // becomes "ab c".
            folded[length++] = ignoreCase_ && unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
        }
        return textHash(QStringView(folded, length));
    }
    return textHash(comparedText(text.toString()));
}

bool ComparisonRules::formulasEqual(const QString& formula1, const QString& formula2) const
{
    // Exact equality is tried before folding; formulas never have their blanks collapsed, only
    // case set aside.
    return formula1 == formula2 || (ignoreCase_ && foldedCase(formula1) == foldedCase(formula2));
}

bool ComparisonRules::skipsSheet(const QString& name) const
{
    if (sheetPatterns_.isEmpty())
        return false;
    // Patterns are folded when read, so only the tested name needs folding here.
    const QString folded = foldedCase(name);
    return std::any_of(sheetPatterns_.cbegin(), sheetPatterns_.cend(),
                       [&](const QString& pattern) { return matchesPattern(folded, pattern); });
}

QString foldedCase(const QString& text)
{
    if (text.isEmpty())
        return text;
    // Folding may lengthen a text (one "ß" becomes "ss"), at most threefold.
    std::vector<UChar> folded(std::size_t(text.size()) * 3 + 1);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(folded.data(), int32_t(folded.size()),
                                         reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                                         U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        return text.toCaseFolded();
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(folded.data()), length);
}

QString collapsedBlanks(const QString& text)
{
    // The input length is an upper bound, since the output never grows: "\ta  b\n" gives "a b",
    // and no-break and other Unicode spaces count as blanks.
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (const QChar ch : text) {
        if (ch.isSpace()) {
            blank = true;
            continue;
        }
        if (blank && !out.isEmpty())
            out += u' ';
        blank = false;
        out += ch;
    }
    return out;
}

bool matchesPattern(const QString& name, const QString& pattern)
{
    // Code points rather than UTF-16 units are compared, so "?" matches a character outside the
    // BMP as one.
    const QList<uint> text = name.toUcs4();
    const QList<uint> wanted = pattern.toUcs4();
    // Greedy with one step back: the last "*" takes one more character
    // whenever what follows it fails to match.
    qsizetype t = 0, p = 0, star = -1, resume = 0;
    // Tracing "sheet12" against "s*2": "s" matches, "*" records its place, each of "h", "e", "e",
    // "t", "1" fails against "2" and moves the star's resume point on one, and the final "2"
    // matches.
    while (t < text.size()) {
        if (p < wanted.size() && (wanted[p] == u'?' || (wanted[p] != u'*' && wanted[p] == text[t]))) {
            ++t;
            ++p;
        } else if (p < wanted.size() && wanted[p] == u'*') {
            star = p++;
            resume = t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "Data*" matches "Data"; any other leftover pattern
    // fails.
    while (p < wanted.size() && wanted[p] == u'*')
        ++p;
    return p == wanted.size();
}

} // namespace duolex
