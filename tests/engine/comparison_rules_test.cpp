// The comparison rules: what they make equal at their edges, how they fold
// texts beyond ASCII, which sheets they match, and how they refuse values
// that do not read.
#include "common/failure.h"
#include "engine/cell_text.h"
#include "engine/comparison_rules.h"
#include "workbook/cell_reference.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace duolex {
namespace {

// Builds a cell of the given type from a default CellValue, setting only its number.
CellValue number(double value, CellType type = CellType::Number)
{
    CellValue cell;
    cell.type = type;
    cell.number = value;
    return cell;
}

// The cell keeps a pointer to value, so the string must outlive it.
CellValue text(const QString& value)
{
    CellValue cell;
    cell.type = CellType::Text;
    cell.text = &value;
    return cell;
}

// read throws UserMistake when one of the texts does not read.
ComparisonRules rules(const RuleTexts& texts) { return ComparisonRules::read(texts); }

ComparisonRules tolerance(const char* absolute, const char* relative = "")
{
    RuleTexts texts;
    texts.Tolerance = QString::fromLatin1(absolute);
    texts.RelativeTolerance = QString::fromLatin1(relative);
    return rules(texts);
}

// The description of the mistake read throws, or an empty text when every field reads.
QString mistakeOf(const RuleTexts& texts)
{
    try {
        ComparisonRules::read(texts);
    } catch (const UserMistake& mistake) {
        return mistake.description();
    }
    return QString();
}

TEST(ComparisonRules, ToleranceAtItsEdges)
{
    // 1.5, 1.75 and 0.25 are exact in binary, so the pair sits exactly at the tolerance, which
    // counts as within; the next double above 1.75 does not.
    const ComparisonRules quarter = tolerance("0.25");
    EXPECT_TRUE(quarter.withinTolerance(1.5, 1.75)) << "exactly the tolerance apart";
    EXPECT_TRUE(quarter.withinTolerance(1.75, 1.5));
    EXPECT_FALSE(quarter.withinTolerance(1.5, std::nextafter(1.75, 2.0))) << "just above";
    EXPECT_TRUE(quarter.withinTolerance(-0.0, 0.25)) << "negative zero is zero";
    EXPECT_TRUE(quarter.withinTolerance(-0.125, 0.125)) << "across zero";
    // -0.25 and 0.0625 are 0.3125 apart, more than the quarter.
    EXPECT_FALSE(quarter.withinTolerance(-0.25, 0.0625));

    // Zero tolerates nothing but the same number, negative zero included.
    const ComparisonRules zero = tolerance("0");
    EXPECT_TRUE(zero.withinTolerance(-0.0, 0.0));
    // denorm_min is the smallest positive double, so any nonzero gap fails a zero tolerance.
    EXPECT_FALSE(zero.withinTolerance(0.0, std::numeric_limits<double>::denorm_min()));

    // The largest doubles: their difference overflows, and must not make
    // them equal to everything or to nothing.
    const double largest = std::numeric_limits<double>::max();
    const ComparisonRules huge = tolerance("1e308");
    // -max and max are 2×max apart, which overflows to infinity, and must stay unequal; max and
    // max-1e307 are 1e307 apart, within 1e308.
    EXPECT_FALSE(huge.withinTolerance(-largest, largest));
    EXPECT_TRUE(huge.withinTolerance(largest, largest - 1e307));
    // An absolute tolerance of 1 cannot bridge 1e300 and 1.000000000001e300, which differ by about
    // 1e288.
    EXPECT_FALSE(tolerance("1").withinTolerance(1e300, 1.000000000001e300)) << "absolute: 1e288 apart";

    // Relative: X times the larger magnitude, so huge and tiny numbers alike.
    const ComparisonRules relative = tolerance("", "1e-9");
    // A relative 1e-9 allows 1e-9 times the larger magnitude: about 1e291 against a gap of 1e288,
    // and near 1e-300 about 1e-309 against 1e-312, while 1.1e-300 is 1e-301 away.
    EXPECT_TRUE(relative.withinTolerance(1e300, 1.000000000001e300));
    EXPECT_TRUE(relative.withinTolerance(1e-300, 1.000000000001e-300));
    EXPECT_FALSE(relative.withinTolerance(1e-300, 1.1e-300));
    EXPECT_TRUE(relative.withinTolerance(-largest, -largest));
    EXPECT_FALSE(relative.withinTolerance(-largest, largest));
    // Against zero the allowance is X times the other value, which for X below 1 is smaller than
    // the gap, so only zero itself matches.
    EXPECT_FALSE(relative.withinTolerance(0, 1e-300)) << "nothing is near zero but zero";
    // -max and max are twice the larger magnitude apart: a relative 1 falls short, a relative 2
    // covers it exactly, though the gap itself overflows.
    EXPECT_FALSE(tolerance("", "1").withinTolerance(-largest, largest)) << "twice the larger apart";
    EXPECT_TRUE(tolerance("", "2").withinTolerance(-largest, largest));

    // Both: equal when either holds.
    const ComparisonRules both = tolerance("1e-9", "1e-12");
    // 979.135851626699 and 979.135851626695 differ by 4e-12, within the absolute 1e-9; 1e6 and
    // 1e6+1e-7 pass only through the relative allowance, 1e-12×1e6 = 1e-6, which 1e-5 exceeds.
    EXPECT_TRUE(both.withinTolerance(979.135851626699, 979.135851626695));
    EXPECT_TRUE(both.withinTolerance(0, 1e-10));
    EXPECT_TRUE(both.withinTolerance(1e6, 1e6 + 1e-7));
    EXPECT_FALSE(both.withinTolerance(1e6, 1e6 + 1e-5));
    // With no tolerance set, withinTolerance is false even for equal numbers.
    EXPECT_FALSE(rules({}).withinTolerance(1, 1)) << "no tolerance tolerates nothing";
}

TEST(ComparisonRules, NumbersAndDatesByTheirValuesNeverAgainstTexts)
{
    const ComparisonRules quarter = tolerance("0.25");
    const QString text1 = QStringLiteral("1.5"), text2 = QStringLiteral("1.625");
    // equalByRule takes both cells and their displayed texts; 1.5 and 1.625 are 0.125 apart,
    // within the quarter.
    EXPECT_TRUE(quarter.equalByRule(number(1.5), number(1.625), text1, text2));
    // Dates and times as their serials: 5 Jan 2024 and three hours later.
    EXPECT_TRUE(quarter.equalByRule(number(45296, CellType::Date), number(45296.125, CellType::Date),
                                    QStringLiteral("5 Jan 2024"), QStringLiteral("5 Jan 2024 03:00:00")));
    // Date serials compare as numbers: three hours is 0.125, within the quarter, the next day 1
    // apart.
    EXPECT_FALSE(quarter.equalByRule(number(45296, CellType::Date), number(45297, CellType::Date),
                                     QStringLiteral("5 Jan 2024"), QStringLiteral("6 Jan 2024")));
    // A number against a text that reads as a near number, or a date: never.
    const QString written = QStringLiteral("1.625");
    // A number never matches a text, even one that reads as a number within tolerance.
    EXPECT_FALSE(quarter.equalByRule(number(1.5), text(written), text1, written));
    // A number and a date 0.125 apart stay unequal because their types differ.
    EXPECT_FALSE(quarter.equalByRule(number(45296), number(45296.125, CellType::Date), QStringLiteral("45296"),
                                     QStringLiteral("5 Jan 2024 03:00:00")));
    // Tolerance alone does not fold texts; case does not loosen numbers.
    const QString upper = QStringLiteral("ABC"), lower = QStringLiteral("abc");
    EXPECT_FALSE(quarter.equalByRule(text(upper), text(lower), upper, lower));
    RuleTexts caseOnly;
    caseOnly.IgnoreCase = true;
    // IgnoreCase alone leaves numbers exact, so the pair 0.125 apart no longer matches.
    EXPECT_FALSE(rules(caseOnly).equalByRule(number(1.5), number(1.625), text1, text2));
    EXPECT_TRUE(rules(caseOnly).equalByRule(text(upper), text(lower), upper, lower));
}

TEST(ComparisonRules, CaseFoldsBeyondAsciiAndBlanksCollapse)
{
    const auto same = [](const char* a, const char* b) {
        return foldedCase(QString::fromUtf8(a)) == foldedCase(QString::fromUtf8(b));
    };
    // Folding is full Unicode case folding: ß becomes ss, capital and final sigma both fold to σ,
    // İ folds to i with a combining dot (U+0307), and dotless ı and accented letters stay apart
    // from plain ones.
    EXPECT_TRUE(same("Straße", "STRASSE"));
    EXPECT_TRUE(same("straße", "strasse"));
    EXPECT_TRUE(same("ΣΟΦΟΣ", "σοφος")) << "final sigma";
    EXPECT_TRUE(same("ΣΟΦΟΣ", "σοφοσ"));
    EXPECT_TRUE(same("İstanbul", "i\u0307stanbul")) << "dotted capital I folds with its dot";
    EXPECT_FALSE(same("İstanbul", "istanbul")) << "the dot is kept, the same in every locale";
    EXPECT_FALSE(same("ı", "i")) << "dotless i stays apart";
    EXPECT_TRUE(same("ÉCOLE", "école"));
    EXPECT_FALSE(same("école", "ecole")) << "accents are not case";
    EXPECT_TRUE(same("", ""));

    // Each run of whitespace, tab, no-break space, CR and LF included, becomes one space and the
    // ends are trimmed, so blanks alone leave an empty text.
    EXPECT_EQ(collapsedBlanks(QString::fromUtf8("  a \t\u00a0b\r\n\nc  ")), QStringLiteral("a b c"));
    EXPECT_EQ(collapsedBlanks(QString::fromUtf8("a\u2003\u3000b")), QStringLiteral("a b")) << "Unicode spaces";
    EXPECT_EQ(collapsedBlanks(QStringLiteral("ab")), QStringLiteral("ab"));
    EXPECT_EQ(collapsedBlanks(QStringLiteral(" \t ")), QString());

    RuleTexts both;
    both.IgnoreCase = both.IgnoreBlanks = true;
    const ComparisonRules rules2 = rules(both);
    // With both rules on, comparedText folds case and collapses blanks, and formulasEqual compares
    // formulas through the same folding; with no rules, formulas differing in case differ.
    EXPECT_EQ(rules2.comparedText(QStringLiteral("Code  AB")), rules2.comparedText(QStringLiteral("code ab")));
    EXPECT_TRUE(rules2.formulasEqual(QStringLiteral("=sum(A1)"), QStringLiteral("=SUM(A1)")));
    EXPECT_FALSE(rules({}).formulasEqual(QStringLiteral("=sum(A1)"), QStringLiteral("=SUM(A1)")));
    RuleTexts blanks;
    blanks.IgnoreBlanks = true;
    // IgnoreBlanks alone keeps case, so "A b" and "a b" stay apart.
    EXPECT_NE(rules(blanks).comparedText(QStringLiteral("A b")), rules(blanks).comparedText(QStringLiteral("a b")));
}

TEST(ComparisonRules, TheHashOfATextIsThatOfItsComparedForm)
{
    // The alignment pairs rows by these hashes: a text hashed without being
    // made must hash as its compared form does.
    const char* texts[] = {"", "abc", "ABC", "a  B\tc", " \t a\r\n", "Straße", "STRASSE", "a\u00a0b", "x\u2003 y",
                           "MIXED Case 123", "\x1f", "ΣΟΦΟΣ"};
    // All four combinations of the two flags run over texts with a control character, no-break and
    // em spaces, ß and sigma.
    for (const bool ignoreCase : {false, true})
        for (const bool ignoreBlanks : {false, true}) {
            RuleTexts given;
            given.IgnoreCase = ignoreCase;
            given.IgnoreBlanks = ignoreBlanks;
            const ComparisonRules folding = rules(given);
            for (const char* text : texts) {
                const QString value = QString::fromUtf8(text);
                EXPECT_EQ(folding.comparedTextHash(value), textHash(folding.comparedText(value)))
                    << text << ignoreCase << ignoreBlanks;
            }
            // A 303-character text adds a case far longer than the short samples.
            const QString longer = QString(300, u'A') + QStringLiteral("  b");
            EXPECT_EQ(folding.comparedTextHash(longer), textHash(folding.comparedText(longer)));
        }
}

TEST(ComparisonRules, SheetPatternsMatchEitherCaseWithStarAndQuestionMark)
{
    // A pattern must match the whole name: * stands for any run, empty included, ? for exactly one
    // character, so "catalog" fails "log*" and "log12" fails "log?".
    EXPECT_TRUE(matchesPattern(QStringLiteral("log"), QStringLiteral("log")));
    EXPECT_TRUE(matchesPattern(QStringLiteral("log 2024"), QStringLiteral("log*")));
    EXPECT_TRUE(matchesPattern(QStringLiteral("a-b-c"), QStringLiteral("*-c")));
    EXPECT_TRUE(matchesPattern(QStringLiteral("abcbd"), QStringLiteral("a*bd")));
    EXPECT_TRUE(matchesPattern(QStringLiteral("log1"), QStringLiteral("log?")));
    EXPECT_FALSE(matchesPattern(QStringLiteral("log12"), QStringLiteral("log?")));
    EXPECT_FALSE(matchesPattern(QStringLiteral("catalog"), QStringLiteral("log*")));
    EXPECT_TRUE(matchesPattern(QString(), QStringLiteral("*")));
    // ? covers the emoji though it takes two UTF-16 code units.
    EXPECT_TRUE(matchesPattern(QString::fromUtf8("😀x"), QStringLiteral("?x"))) << "a character, not a code unit";

    RuleTexts texts;
    // Sheet names match in either case; the duplicate "Log" appears once in skippedSheets, in
    // first-seen order.
    texts.SkipSheets = {QStringLiteral("Log"), QStringLiteral("Temp*"), QStringLiteral("Log")};
    const ComparisonRules skipping = rules(texts);
    EXPECT_TRUE(skipping.skipsSheet(QStringLiteral("LOG")));
    EXPECT_TRUE(skipping.skipsSheet(QStringLiteral("temp 1")));
    EXPECT_FALSE(skipping.skipsSheet(QStringLiteral("Logs")));
    EXPECT_EQ(skipping.skippedSheets(), QStringList({QStringLiteral("Log"), QStringLiteral("Temp*")}));
    EXPECT_FALSE(rules({}).skipsSheet(QStringLiteral("Log")));
}

TEST(ComparisonRules, ReadOnceStatedPlainlyAndBadValuesNamed)
{
    // Default texts read into empty rules.
    EXPECT_TRUE(rules({}).isEmpty());
    RuleTexts texts;
    texts.Tolerance = QStringLiteral(" 1e-9 ");
    texts.SkipColumns = QStringLiteral("f-h; c");
    texts.SkipRows = QStringLiteral("1, 3-7");
    const ComparisonRules read = rules(texts);
    EXPECT_FALSE(read.isEmpty());
    EXPECT_EQ(read.tolerance(), 1e-9);
    // The tolerance text is kept trimmed; an unset relative tolerance tests false.
    EXPECT_EQ(read.toleranceText(), QStringLiteral("1e-9"));
    EXPECT_FALSE(read.relativeTolerance());
    // Columns are upper-cased and rejoined with a comma, a semicolon read as a separator; F-H
    // covers 6 to 8 and C is 3, so 3 and 7 are in, 4 is not.
    EXPECT_EQ(read.skippedColumnsText(), QStringLiteral("F-H, C"));
    EXPECT_TRUE(read.skippedColumns().contains(3));
    EXPECT_TRUE(read.skippedColumns().contains(7));
    EXPECT_FALSE(read.skippedColumns().contains(4));
    // Rows "1, 3-7" hold 5 but not 2.
    EXPECT_TRUE(read.skippedRows().contains(5));
    EXPECT_FALSE(read.skippedRows().contains(2));
    // Neither case nor blanks is set, so texts are not folded.
    EXPECT_FALSE(read.foldsTexts());

    // The one reader of numbers: digits, a point and an exponent, nothing else.
    EXPECT_EQ(parseDecimal(u".5"), 0.5);
    EXPECT_EQ(parseDecimal(u"2.5E+3"), 2500.0);
    EXPECT_EQ(parseDecimal(u"0"), 0.0);
    for (const char16_t* bad : {u"-1", u"+1", u"1,5", u"1e", u"e5", u".", u"1 000", u"0x10", u"inf", u"nan",
                                u"1e999", u"\u0661"})
        EXPECT_FALSE(parseDecimal(bad)) << QString::fromUtf16(bad).toStdString();

    // Each check changes one field of default texts and returns the mistake read reports.
    const auto mistake = [](auto change) {
        RuleTexts bad;
        change(bad);
        return mistakeOf(bad);
    };
    // A negative tolerance is refused; the message names the field, quotes the text as typed and
    // shows the accepted form.
    EXPECT_EQ(mistake([](RuleTexts& t) { t.Tolerance = QStringLiteral("-0.1"); }),
              QStringLiteral("Tolerance \"-0.1\": not a number of 0 or more (digits with a decimal point, such as "
                             "0.001 or 1e-9)"));
    EXPECT_TRUE(mistake([](RuleTexts& t) { t.RelativeTolerance = QStringLiteral("abc"); })
                    .startsWith(QStringLiteral("Relative tolerance \"abc\":")));
    // An empty entry in the sheet list is a mistake even beside a valid name.
    EXPECT_TRUE(mistake([](RuleTexts& t) { t.SkipSheets = {QStringLiteral("Log"), QString()}; })
                    .startsWith(QStringLiteral("Skip sheets \"\": names no sheet")));
    // Digits are not column letters, so "3" fails beside "C".
    EXPECT_TRUE(mistake([](RuleTexts& t) { t.SkipColumns = QStringLiteral("C, 3"); })
                    .startsWith(QStringLiteral("Skip columns \"C, 3\":")));
    EXPECT_TRUE(mistake([](RuleTexts& t) { t.SkipRows = QStringLiteral("1-x"); })
                    .startsWith(QStringLiteral("Skip rows \"1-x\":")));
}

} // namespace
} // namespace duolex
