// duolex-diff's comparison rules, each on its own and together, in every
// mode and every output: the lines, the JSON summary, the documents, the
// counts and the exit status.
#include "support/comparison_run.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

// One run of the program: its exit status, its standard output cut at each newline with empty
// pieces dropped, and its standard error kept as one string.
struct Result {
    int status;
    QStringList lines;
    QString err;
};

// Lets the tables below pass plain string literals as fixture names; the name is read as Latin-1.
QString fixture(const char* name) { return test::fixture(QString::fromLatin1(name)); }

// duolex-diff on the rules pair (file 1 in xlsx, file 2 in `format2`) with these options.
Result run(QStringList options, const char* file2 = "rules-b.xlsx", const char* file1 = "rules-a.xlsx")
{
    // The options come first and the two files last, file 1 before file 2. The signature lists
    // file 2 before file 1 so that a call can change file 2 alone. For example, run(opts,
    // "rules-b.ods") still compares against rules-a.xlsx.
    options << fixture(file1) << fixture(file2);
    QProcess process;
    process.start(QStringLiteral(DUOLEX_DIFF_PROGRAM), options);
    // Waits at most 60000 ms. The outputs are read only after the wait.
    process.waitForFinished(60000);
    // Dropping empty pieces means a trailing newline adds no empty line, so the lines can be held
    // directly against the expected lists below.
    return {process.exitCode(),
            QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
            QString::fromUtf8(process.readAllStandardError())};
}

QJsonObject lastObject(const Result& result)
{
    // With --format json the last line is the summary object. No output gives an empty object, and
    // so does a last line that is not a JSON object, so a key then reads as absent.
    return result.lines.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(result.lines.last().toUtf8()).object();
}

// Every difference on the Numbers sheet with no rule, in the program's order: row by row, and B,
// C, D within a row. Row r's cells sit at 3*(r-2), then +1 and +2. So B4 is [6], B5 [9], B7 [15]
// and C7 [16]. The C cells are dates three hours apart in rows 2 to 6 and a whole day apart in row
// 7.
const QStringList kEveryNumber{
    "Numbers!B2: \"1.5\" -> \"1.625\"",
    "Numbers!C2: \"5 Jan 2024\" -> \"5 Jan 2024 03:00:00\"",
    "Numbers!D2: \"1000\" -> \"1007\"",
    "Numbers!B3: \"1.5\" -> \"1.75\"",
    "Numbers!C3: \"5 Jan 2024\" -> \"5 Jan 2024 03:00:00\"",
    "Numbers!D3: \"1001\" -> \"1008\"",
    "Numbers!B4: \"1.5\" -> \"1.7500001\"",
    "Numbers!C4: \"5 Jan 2024\" -> \"5 Jan 2024 03:00:00\"",
    "Numbers!D4: \"1002\" -> \"1009\"",
    "Numbers!B5: \"1E+300\" -> \"1.000000000001E+300\"",
    "Numbers!C5: \"5 Jan 2024\" -> \"5 Jan 2024 03:00:00\"",
    "Numbers!D5: \"1003\" -> \"1010\"",
    "Numbers!B6: \"979.135851626699\" -> \"979.135851626695\"",
    "Numbers!C6: \"5 Jan 2024\" -> \"5 Jan 2024 03:00:00\"",
    "Numbers!D6: \"1004\" -> \"1011\"",
    "Numbers!B7: \"5\" -> \"5.1\"",
    "Numbers!C7: \"5 Jan 2024\" -> \"6 Jan 2024\"",
    "Numbers!D7: \"2000\" -> \"2007\"",
};

// Keeps the order of kEveryNumber and drops every copy of each listed line. For example,
// numbersBut({B5, B6}) leaves the other 16 lines.
QStringList numbersBut(const QStringList& left)
{
    QStringList lines = kEveryNumber;
    for (const QString& line : left)
        lines.removeAll(line);
    return lines;
}

// Every difference on the Texts sheet with no rule, two per source line. Entry i is row i+1, so
// kEveryText[5] is A6.
const QStringList kEveryText{
    "Texts!A1: \"Straße\" -> \"STRASSE\"",      "Texts!A2: \"İstanbul\" -> \"i̇stanbul\"",
    "Texts!A3: \"ΣΟΦΟΣ\" -> \"σοφος\"",         "Texts!A4: \"a \u00a0b  c\" -> \"a b c\"",
    "Texts!A5: \"Code ab\" -> \"CODE  AB\"",    "Texts!A6: \"x\" -> \"y\"",
    "Texts!A7: \"TOTALx\" -> \"totalX\"",
};

TEST(ComparisonRules, EachRuleAndAllTogetherInTheWholeWorkbook)
{
    // Without --skip-sheet, Log (file 1's second sheet) pairs with file 2's
    // Texts; skipped, whatever its case, Texts pairs with Texts.
    const Result unskipped = run({"--format", "text"});
    // Status 1 means differences were found. The other tests show 0 for none and 2 for a bad
    // option value.
    EXPECT_EQ(unskipped.status, 1);
    EXPECT_TRUE(unskipped.lines.contains("Log!A1 (FILE2: Texts!A1): \"12:00\" -> \"STRASSE\""));
    // "lOG" still skips the sheet named Log, so names match without regard to case. With Log gone
    // the sheets pair by name, and only the Numbers and Texts lines remain, in sheet order.
    const Result exact = run({"--format", "text", "--skip-sheet", "lOG"});
    EXPECT_EQ(exact.lines, kEveryNumber + kEveryText);
    EXPECT_EQ(exact.err, QString()) << "no notice of an unpaired sheet";
    // "L?g" matches Log as a wildcard. "Nothing*" matches no sheet and adds no line.
    const Result pattern = run({"--format", "text", "--skip-sheet", "L?g", "--skip-sheet", "Nothing*"});
    EXPECT_EQ(pattern.lines, exact.lines);

    struct Case {
        const char* title;
        QStringList options;
        QStringList lines;
    };
    // Names for the entries the cases remove, by index into kEveryNumber: B2 is [0] and C6 is
    // [13].
    const QString B2 = kEveryNumber[0], C2 = kEveryNumber[1], B3 = kEveryNumber[3], C3 = kEveryNumber[4],
                  C4 = kEveryNumber[7], B5 = kEveryNumber[9], C5 = kEveryNumber[10], B6 = kEveryNumber[12],
                  C6 = kEveryNumber[13];
    // Absolute 0.25: B2 (0.125 apart) and B3 (exactly 0.25 apart) go, while B4 (0.2500001 apart)
    // stays. C2 to C6 are 0.125 of a day apart as serials and go; C7, a whole day apart, stays.
    // Relative 1e-11: B5 is 1e-12 of the larger value and B6 about 4e-15, so both go. Three hours
    // on a serial in the tens of thousands is far above 1e-11. Together, a number is equal when
    // either tolerance holds. A5 goes only when case and blanks are both ignored.
    const Case cases[] = {
        {"absolute: within and exactly at 0.25 equal, just above not; dates as serials; a text never",
         {"--tolerance", "0.25"},
         numbersBut({B2, C2, B3, C3, C4, C5, B6, C6}) + kEveryText},
        {"relative: the huge and the recalculated numbers, no date hours apart",
         {"--relative-tolerance", "1e-11"},
         numbersBut({B5, B6}) + kEveryText},
        {"case: beyond ASCII, the formula's value too",
         {"--ignore-case"},
         kEveryNumber + QStringList{kEveryText[3], kEveryText[4], kEveryText[5]}},
        {"blanks: the no-break space and the double space",
         {"--ignore-blanks"},
         kEveryNumber + QStringList{kEveryText[0], kEveryText[1], kEveryText[2], kEveryText[4], kEveryText[5],
                                    kEveryText[6]}},
        {"columns and rows left out",
         {"--skip-columns", "d", "--skip-rows", "2-3, 6"},
         QStringList{kEveryNumber[6], kEveryNumber[7], kEveryNumber[9], kEveryNumber[10], kEveryNumber[15],
                     kEveryNumber[16], kEveryText[0], kEveryText[3], kEveryText[4], kEveryText[6]}},
        {"all together",
         {"--tolerance", "0.25", "--relative-tolerance", "1e-11", "--ignore-case", "--ignore-blanks",
          "--skip-columns", "D"},
         {kEveryNumber[6], kEveryNumber[15], kEveryNumber[16], kEveryText[5]}},
    };
    // Each case runs three times, in text, in JSON and in the default output with -o. All three
    // must agree on the count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const Result text = run(QStringList{"--format", "text", "--skip-sheet", "Log"} + c.options);
        EXPECT_EQ(text.lines, c.lines);
        // The status follows the lines: 0 when the case leaves nothing, otherwise 1.
        EXPECT_EQ(text.status, c.lines.isEmpty() ? 0 : 1);
        // The JSON lines and their summary agree, and state the rules.
        const Result json = run(QStringList{"--format", "json", "--skip-sheet", "Log"} + c.options);
        // One JSON line per difference, then one summary line.
        EXPECT_EQ(json.lines.size(), c.lines.size() + 1);
        const QJsonObject summary = lastObject(json);
        EXPECT_EQ(summary.value("differences").toInt(), c.lines.size());
        // The summary's rules object records the skipped sheet as given on the command line.
        EXPECT_EQ(summary.value("rules").toObject().value("skipSheets").toArray(), QJsonArray{"Log"});
        // The plain line of counts.
        QTemporaryDir out;
        // Without --format, and with -o naming a folder for the documents, the first printed line
        // starts with the count.
        const Result counts = run(QStringList{"--skip-sheet", "Log", "-o", out.path()} + c.options);
        // value(0) yields an empty string if nothing was printed, so a failed run is reported here
        // rather than indexed out of range.
        EXPECT_TRUE(counts.lines.value(0).startsWith(QStringLiteral("%1 differences:").arg(c.lines.size())))
            << counts.lines.value(0).toStdString();
    }
    // Checks the rules object key by key. A tolerance not given is null, ignoreBlanks is false, no
    // sheet is an empty array and no rows is an empty string. The columns "f-h,c" come back
    // upper-cased, in the given order, joined by ", ".
    const QJsonObject rules =
        lastObject(run({"--format", "json", "--tolerance", "1e-9", "--ignore-case", "--skip-columns", "f-h,c"}))
            .value("rules")
            .toObject();
    EXPECT_EQ(rules, (QJsonObject{{"tolerance", 1e-9},
                                  {"relativeTolerance", QJsonValue()},
                                  {"ignoreCase", true},
                                  {"ignoreBlanks", false},
                                  {"skipSheets", QJsonArray()},
                                  {"skipColumns", "F-H, C"},
                                  {"skipRows", ""}}));
    // The rules key is present only when some rule is given.
    EXPECT_FALSE(lastObject(run({"--format", "json"})).contains("rules")) << "no rule, no key";
}

TEST(ComparisonRules, FormulasUnderIgnoreCase)
{
    // ="TOTAL" & "x" against ="total" & "X": the values and the formulas
    // differ only in case.
    const Result formulas = run({"--format", "json", "--formulas", "--skip-sheet", "Log", "--skip-columns", "B-D",
                                 "--skip-rows", "1-6"});
    // Skipping columns B-D and rows 1-6 leaves only Texts!A7. That gives one difference line plus
    // the summary.
    ASSERT_EQ(formulas.lines.size(), 2);
    EXPECT_EQ(lastObject(formulas).value("differences").toInt(), 1);
    const Result folded = run({"--format", "json", "--formulas", "--ignore-case", "--skip-sheet", "Log",
                               "--skip-columns", "B-D", "--skip-rows", "1-6"});
    // With --ignore-case the formulas compare equal, not only their values. So the status is 0 and
    // only the summary is printed.
    EXPECT_EQ(folded.status, 0);
    EXPECT_EQ(folded.lines.size(), 1) << folded.lines.join('\n').toStdString();
}

TEST(ComparisonRules, EveryNarrowedModeAndAlignment)
{
    // A range: columns and rows of the sheet left out, numbers within the tolerance.
    EXPECT_EQ(run({"--format", "text", "--mode", "range", "--sheet1", "1", "--range1", "A1:D7", "--tolerance", "0.25",
                   "--skip-columns", "D", "--skip-rows", "2-3"})
                  .lines,
              (QStringList{kEveryNumber[6], kEveryNumber[9], kEveryNumber[15], kEveryNumber[16]}));
    // Rows keyed by column A and aligned: the identifying column stays even
    // when skipped; file 2 in another format.
    const Result rows = run({"--format", "text", "--mode", "rows", "--sheet1", "1", "--identifying", "A", "--align",
                             "rows", "--skip-columns", "A, D", "--tolerance", "0.25"},
                            "rules-b.ods");
    // Keyed rows give the same four lines as the range above: B4, B5, B7 and C7. C4 and C5 are
    // only three hours apart, B6 is within 0.25 and column D is skipped. Column A is skipped yet
    // still keys the rows.
    EXPECT_EQ(rows.lines, (QStringList{kEveryNumber[6], kEveryNumber[9], kEveryNumber[15], kEveryNumber[16]}));
    // Its documents state the rules before the compared area, and draw the
    // cells within the tolerance as equal.
    QTemporaryDir documents;
    // With -o the documents are written, and the status is still 1.
    EXPECT_EQ(run({"--mode", "rows", "--sheet1", "1", "--identifying", "A", "--align", "rows", "--skip-columns", "A, D",
                   "--tolerance", "0.25", "-o", documents.path()},
                  "rules-b.ods")
                  .status,
              1);
    const QString keyedReport = test::readDocument(documents.filePath("report.htm"));
    // The columns are named as given, "A, D", and the rules sentence comes before "Compared
    // areas".
    EXPECT_TRUE(keyedReport.contains("Rules: numbers within 0.25, columns A, D skipped<br>Compared areas: Numbers and "
                                     "Numbers"))
        << keyedReport.left(1500).toStdString();
    // B2 (1.5 against 1.625, 0.125 apart) is drawn with both values in its title and marked as
    // equal by the rules.
    EXPECT_TRUE(test::readDocument(documents.filePath("visualized.htm"))
                    .contains("title='In file 1: 1.5; in file 2: 1.625 (equal by the rules)'"));
    // In rows mode without --identifying, skipping D and row 7 leaves B4 and B5 only.
    EXPECT_EQ(run({"--format", "text", "--mode", "rows", "--sheet1", "1", "--skip-columns", "D", "--skip-rows", "7",
                   "--tolerance", "0.25"},
                  "rules-b.ods")
                  .lines,
              (QStringList{kEveryNumber[6], kEveryNumber[9]}));
    // Columns keyed by row 1 and aligned.
    EXPECT_EQ(run({"--format", "text", "--mode", "columns", "--sheet1", "1", "--identifying", "1", "--align",
                   "columns", "--skip-rows", "4-7", "--tolerance", "0.25"},
                  "rules-b.xls", "rules-a.xls")
                  .lines,
              (QStringList{kEveryNumber[2], kEveryNumber[5]}));
    // Columns of the texts sheet, which is third in file 1 and second in file 2.
    const QStringList texts{"--format", "text", "--mode", "columns", "--sheet1", "3", "--sheet2", "2",
                            "--ignore-case", "--ignore-blanks"};
    // In columns mode, with case and blanks both ignored, only A6 (x against y) remains. File 2
    // here is .xlsm, where Texts is the second sheet.
    EXPECT_EQ(run(texts, "rules-b.xlsm").lines, QStringList{kEveryText[5]});
    // Skipping row 6 as well removes A6, so nothing differs: status 0 and no output at all.
    const Result none = run(texts + QStringList{"--skip-rows", "6"}, "rules-b.xlsm");
    EXPECT_EQ(none.status, 0);
    EXPECT_TRUE(none.lines.isEmpty());
    // The whole workbook aligned by content: texts alike but for case pair as equal rows.
    EXPECT_EQ(run({"--format", "text", "--align", "rows", "--skip-sheet", "Log", "--ignore-case", "--tolerance",
                   "0.25", "--skip-columns", "D"})
                  .lines.filter("Texts!"),
              (QStringList{kEveryText[3], kEveryText[4], kEveryText[5]}));
}

TEST(ComparisonRules, DocumentsStateTheRulesAndDrawRuleEqualCellsAsEqual)
{
    QTemporaryDir temporary;
    // Two separate folders under one temporary directory, so the second run's documents cannot
    // replace the first's.
    const QString folder = temporary.filePath("rules"), plain = temporary.filePath("plain");
    // Numbers within 1e-9 absolute or 1e-11 relative, case ignored, and sheet Log, column D and
    // rows 1, 3 and 4 left out. B7 (5 against 5.1) still differs, so the status is 1.
    const Result result = run({"--tolerance", "1e-9", "--relative-tolerance", "1e-11", "--ignore-case",
                               "--skip-sheet", "Log", "--skip-columns", "D", "--skip-rows", "1, 3-4", "-o", folder});
    EXPECT_EQ(result.status, 1);
    const QString report = test::readDocument(folder + "/report.htm");
    const QString visualized = test::readDocument(folder + "/visualized.htm");
    // The rules sentence lists numbers, case, sheet, column and rows in that order. It says
    // "column" for a single column and ends with <br>.
    const QString rules = "Rules: numbers within 1e-9 or 1e-11 times the larger, case ignored, sheet Log skipped, "
                          "column D skipped, rows 1, 3-4 skipped<br>";
    EXPECT_TRUE(report.contains(rules)) << report.left(2000).toStdString();
    EXPECT_TRUE(visualized.contains(rules));
    // B6 is equal by the relative tolerance alone. Its cell shows file 1's value, and the title
    // gives both values.
    EXPECT_TRUE(visualized.contains("<td class='data' title='In file 1: 979.135851626699; in file 2: "
                                    "979.135851626695 (equal by the rules)'>&nbsp;979.135851626699&nbsp;</td>"));
    // Texts!A2 is equal only because case is ignored, and it is drawn the same way.
    EXPECT_TRUE(visualized.contains("<td class='data' title='In file 1: İstanbul; in file 2: i̇stanbul (equal by the "
                                    "rules)'>&nbsp;İstanbul&nbsp;</td>"));
    // A cell equal by a rule gets no row in the report, though the visualized document still draws
    // it.
    EXPECT_FALSE(report.contains("979.135851626699")) << "no report row for a cell equal by a rule";
    EXPECT_TRUE(report.contains("5.1"));
    // Row 4 is skipped, so B4's file 2 value appears nowhere in the report.
    EXPECT_FALSE(report.contains("1.7500001")) << "row 4 left out";
    // D2's values 1000 and 1007 must not appear once column D is skipped.
    EXPECT_FALSE(visualized.contains(">1000<") || visualized.contains("1007")) << "column D left out";
    EXPECT_FALSE(visualized.contains("started")) << "sheet Log left out";

    // No rule: the documents say nothing of rules.
    run({"-o", plain});
    // A run with no rule. Its status is not checked, only that neither document mentions rules.
    EXPECT_FALSE(test::readDocument(plain + "/report.htm").contains("Rules:"));
    EXPECT_FALSE(test::readDocument(plain + "/visualized.htm").contains("equal by the rules"));
}

TEST(ComparisonRules, BadValuesExitTwoNamingTheOptionAndValue)
{
    // "1,5" fails because a comma is not read as a decimal point. "--tolerance=" shows the = form
    // with an empty value. For "1-B" only the part naming the option and value is checked.
    const struct {
        QStringList options;
        const char* message;
    } cases[] = {
        {{"--tolerance", "-1"}, "--tolerance \"-1\": not a number of 0 or more"},
        {{"--tolerance", "1e-9x"}, "--tolerance \"1e-9x\": not a number of 0 or more"},
        {{"--relative-tolerance", "1,5"}, "--relative-tolerance \"1,5\": not a number of 0 or more"},
        {{"--tolerance="}, "--tolerance \"\": no value given"},
        {{"--skip-sheet="}, "--skip-sheet \"\": names no sheet"},
        {{"--skip-columns", "C, 3"}, "--skip-columns \"C, 3\": \"3\" is not a column"},
        {{"--skip-rows", "1-B"}, "--skip-rows \"1-B\":"},
        {{"--mode", "range", "--sheet1", "1", "--skip-sheet", "Log"}, "--skip-sheet is not read in mode range"},
    };
    // Each bad value must give status 2, a message on standard error naming the option and the
    // value, and no standard output.
    for (const auto& c : cases) {
        // run still appends both files, so each case is a whole command line and the bad value
        // alone must stop it.
        const Result result = run(QStringList{"--format", "text"} + c.options);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.message))) << result.err.toStdString();
        EXPECT_TRUE(result.lines.isEmpty());
    }
}

} // namespace
} // namespace duolex
