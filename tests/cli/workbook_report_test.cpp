// duolex-diff --format xlsx: the differences as a workbook, read back with
// our own reader (duolex-diff --cells) and held against the JSON lines of
// the same comparison.
#include "report/difference_lines.h"
#include "report/workbook_report.h"
#include "cli/duolex_diff_run.h"
#include "support/test_support.h"
#include "support/xlsx_builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace duolex {
namespace {

using Result = test::ProgramRun;
// Uses the shared helper. Its output stays one string in out, which is split where lines are
// needed.
Result run(const QStringList& arguments) { return test::runDuolexDiff(arguments); }

// A workbook's cells as our reader reads them: "Sheet!A1" -> escaped text.
using Cells = std::map<QString, QString>;

// Lists the workbook with duolex-diff --cells, which prints one "reference, tab, text" line per
// cell. Each line is split at its first tab. A later line with the same reference would replace
// the earlier one in the map.
Cells cellsOf(const QString& path)
{
    const Result listed = run({QStringLiteral("--cells"), path});
    EXPECT_EQ(listed.status, 0) << listed.err.toStdString();
    Cells cells;
    for (const QString& line : listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        cells[line.left(tab)] = line.mid(tab + 1);
    }
    return cells;
}

QString at(const Cells& cells, const QString& sheet, const QString& cell)
{
    // The key is built with sheetReference, so a sheet name is quoted just as the reader prints
    // it.
    const auto found = cells.find(sheetReference(sheet) + QLatin1Char('!') + cell);
    // An absent cell and an empty cell both give an empty string, so the checks cannot tell them
    // apart.
    return found == cells.end() ? QString() : found->second;
}

// Turns a JSON kind into the label of the Differences sheet's Kind column.
QString kindName(const QString& json)
{
    static const std::map<QString, QString> kinds{
        {QStringLiteral("different"), QStringLiteral("Different value")},
        {QStringLiteral("formula-different"), QStringLiteral("Different formula")},
        {QStringLiteral("missing-in-file1"), QStringLiteral("Missing in file 1")},
        {QStringLiteral("missing-in-file2"), QStringLiteral("Missing in file 2")},
        {QStringLiteral("row-removed"), QStringLiteral("Row removed from file 1")},
        {QStringLiteral("row-added"), QStringLiteral("Row added in file 2")},
        {QStringLiteral("column-removed"), QStringLiteral("Column removed from file 1")},
        {QStringLiteral("column-added"), QStringLiteral("Column added in file 2")}};
    // at() throws for an unknown kind. A kind added to the JSON without a label here therefore
    // ends the test with an exception.
    return kinds.at(json);
}

// Compares with --format json and --format xlsx, and checks that every
// difference is a row of the Differences sheet, in the same order, with its
// cells, kind and both values; returns the workbook's cells.
Cells compareBothWays(const QStringList& files, const QStringList& options, const QString& folder,
                      int* differences = nullptr)
{
    // Each call writes to the same path, replacing the previous workbook. The final check of the
    // first test counts on that.
    const QString book = QDir(folder).filePath(QStringLiteral("differences.xlsx"));
    const Result workbook = run(QStringList(files) << options << QStringLiteral("--format") << QStringLiteral("xlsx")
                                                   << QStringLiteral("--output-file") << book);
    // Status 1, because every comparison handed to this helper has at least one difference.
    EXPECT_EQ(workbook.status, 1) << workbook.err.toStdString();
    const Result json = run(QStringList(files) << options << QStringLiteral("--format") << QStringLiteral("json"));
    EXPECT_EQ(json.status, 1) << json.err.toStdString();
    // The counts line is the one the other formats print.
    EXPECT_TRUE(workbook.out.startsWith(run(QStringList(files) << options << QStringLiteral("--format")
                                                               << QStringLiteral("text") << QStringLiteral(
                                                                      "--output-file")
                                                               << QDir(folder).filePath(QStringLiteral("x.txt")))
                                            .out));
    const Cells cells = cellsOf(book);
    const QString list = QStringLiteral("Differences");
    // Row 1 holds the headers. B and C hold the two places and E and F the two values, as checked
    // below.
    EXPECT_EQ(at(cells, list, QStringLiteral("A1")), QStringLiteral("Sheet"));
    EXPECT_EQ(at(cells, list, QStringLiteral("D1")), QStringLiteral("Kind"));
    // Differences start in row 2 and follow the JSON lines in order, one row each.
    int row = 2;
    for (const QString& line : json.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        const QString kind = object.value(QStringLiteral("kind")).toString();
        // The summary comes after every difference, so the loop stops there.
        if (kind == QLatin1String("summary"))
            break;
        const QString r = QString::number(row++);
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(at(cells, list, QStringLiteral("D") + r), kindName(kind));
        // A difference whose sheet1 is null is listed under file 2's sheet name.
        const QString sheet = object.value(QStringLiteral("sheet1")).isNull()
                                  ? object.value(QStringLiteral("sheet2")).toString()
                                  : object.value(QStringLiteral("sheet1")).toString();
        EXPECT_EQ(at(cells, list, QStringLiteral("A") + r), sheet);
        // The place is the cell reference when the line has one. Otherwise it is the row or column
        // as a whole-line range: row 5 becomes "5:5" and column "C" becomes "C:C". A null or
        // missing value gives an empty place.
        const auto place = [&](const char* cell, const char* line, const char* number) {
            if (object.contains(QLatin1String(cell)))
                return object.value(QLatin1String(cell)).toString();
            const QJsonValue value = object.value(QLatin1String(line));
            if (value.isNull() || value.isUndefined())
                return QString();
            const QString one = value.isDouble() ? QString::number(value.toInt()) : value.toString();
            (void)number;
            return one + QLatin1Char(':') + one;
        };
        const bool rows = kind.startsWith(QLatin1String("row"));
        QString cell1 = place("cell1", rows ? "row1" : "column1", "1");
        QString cell2 = place("cell2", rows ? "row2" : "column2", "2");
        // A removed row or column has a place only in file 1, and an added one only in file 2, so
        // the other side is blanked.
        if (kind.startsWith(QLatin1String("row")) || kind.startsWith(QLatin1String("column"))) {
            // A line names the place in the file that has it.
            if (kind.endsWith(QLatin1String("removed")))
                cell2.clear();
            else
                cell1.clear();
        }
        EXPECT_EQ(at(cells, list, QStringLiteral("B") + r), cell1);
        const QString sheet2 = object.value(QStringLiteral("sheet2")).toString();
        const QString shown2 = at(cells, list, QStringLiteral("C") + r);
        // Column C may give file 2's place bare or prefixed with file 2's sheet reference. Either
        // is accepted.
        EXPECT_TRUE(shown2 == cell2 || shown2 == sheetReference(sheet2) + QLatin1Char('!') + cell2)
            << shown2.toStdString();
        // Row and column lines carry no values, so E and F are not checked for them.
        if (kind.startsWith(QLatin1String("row")) || kind.startsWith(QLatin1String("column")))
            continue;
        const QString text1 = object.value(QStringLiteral("text1")).toString();
        const QString text2 = object.value(QStringLiteral("text2")).toString();
        // Values are compared as escapedText renders them, the form the --cells listing prints.
        // The side a missing-in kind lacks is empty.
        EXPECT_EQ(at(cells, list, QStringLiteral("E") + r),
                  kind == QLatin1String("missing-in-file1") ? QString() : escapedText(text1, false));
        EXPECT_EQ(at(cells, list, QStringLiteral("F") + r),
                  kind == QLatin1String("missing-in-file2") ? QString() : escapedText(text2, false));
    }
    // Nothing more is listed.
    EXPECT_EQ(at(cells, list, QStringLiteral("D") + QString::number(row)), QString());
    // row went up once per difference, starting from 2, so row - 2 is the count.
    if (differences)
        *differences = row - 2;
    return cells;
}

TEST(WorkbookReport, ListsEveryDifferenceWithItsKindAndValuesInEveryMode)
{
    QTemporaryDir folder;
    const QString a = test::fixture(QStringLiteral("compare-a.xlsx"));
    const QString b = test::fixture(QStringLiteral("compare-b.xlsx"));
    int listed = 0;
    const Cells whole = compareBothWays({a, b}, {}, folder.path(), &listed);
    // The whole workbook with no options must list at least one difference.
    EXPECT_GT(listed, 0);
    // The Summary counts what was listed, and links each compared sheet's drawing.
    bool counted = false;
    // Looks through Summary rows 1 to 39 for "Differences" in column A. The B cell beside it must
    // equal the number listed. If the label appeared twice, the later row would decide.
    for (int r = 1; r < 40; ++r)
        if (at(whole, QStringLiteral("Summary"), QStringLiteral("A%1").arg(r)) == QLatin1String("Differences"))
            counted = at(whole, QStringLiteral("Summary"), QStringLiteral("B%1").arg(r)) == QString::number(listed);
    EXPECT_TRUE(counted);

    // The same check across formats (xls against ods), with alignment, with formulas, and in rows
    // and columns modes. Each call replaces differences.xlsx.
    compareBothWays({test::fixture(QStringLiteral("compare-a.xls")), test::fixture(QStringLiteral("compare-b.ods"))},
                    {}, folder.path());
    compareBothWays({test::fixture(QStringLiteral("align-a.xlsx")), test::fixture(QStringLiteral("align-b.xlsx"))},
                    {QStringLiteral("--align"), QStringLiteral("both")}, folder.path());
    compareBothWays({test::fixture(QStringLiteral("formula-pair-a.xlsx")),
                     test::fixture(QStringLiteral("formula-pair-b.xlsx"))},
                    {QStringLiteral("--formulas")}, folder.path());
    compareBothWays({a, b}, {QStringLiteral("--mode"), QStringLiteral("rows"), QStringLiteral("--sheet1"),
                             QStringLiteral("1"), QStringLiteral("--identifying"), QStringLiteral("A")},
                    folder.path());
    compareBothWays({a, b}, {QStringLiteral("--mode"), QStringLiteral("columns"), QStringLiteral("--sheet1"),
                             QStringLiteral("1"), QStringLiteral("--identifying"), QStringLiteral("1")},
                    folder.path());
    // Under rules only what they leave is listed, and the Summary says which rules.
    const Cells ruled = compareBothWays({test::fixture(QStringLiteral("rules-a.xlsx")),
                                         test::fixture(QStringLiteral("rules-b.xlsx"))},
                                        {QStringLiteral("--tolerance"), QStringLiteral("0.001"),
                                         QStringLiteral("--ignore-case"), QStringLiteral("--skip-sheet"),
                                         QStringLiteral("Log")},
                                        folder.path());
    bool ruleSaid = false;
    // The rules sentence may sit in column B of any of the first 39 Summary rows.
    for (int r = 1; r < 40; ++r)
        ruleSaid = ruleSaid || at(ruled, QStringLiteral("Summary"), QStringLiteral("B%1").arg(r)) ==
                                   QLatin1String("Rules: numbers within 0.001, case ignored, sheet Log skipped");
    EXPECT_TRUE(ruleSaid);
    // No file is left beside the workbook.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("differences.xlsx"), QStringLiteral("x.txt")}));
}

// Texts stay texts (a formula's look, an escape's look, control characters),
// numbers numbers; the drawn sheet shows file 2's value where they differ.
TEST(WorkbookReport, WritesTextsAsTextsAndNumbersAsNumbers)
{
    QTemporaryDir folder;
    // Both files have one sheet whose name holds ':' and '/'. Cells are given as (row, column): A1
    // is a text that looks like a formula, B1 is the same in both files, A2 is a number and A3 is
    // an escaped text.
    const QString a = test::XlsxBuilder(QStringLiteral("Data: Q1/Q2"))
                          .text(1, 1, QStringLiteral("=1+1"))
                          .text(1, 2, QStringLiteral("same"))
                          .number(2, 1, 1.5)
                          .text(3, 1, QStringLiteral("_x005F_x0041_")) // "_x0041_" as read
                          .write(folder.path(), QStringLiteral("a.xlsx"));
    const QString b = test::XlsxBuilder(QStringLiteral("Data: Q1/Q2"))
                          .text(1, 1, QStringLiteral("@SUM(A1)"))
                          .text(1, 2, QStringLiteral("same"))
                          .number(2, 1, 2.25)
                          .text(3, 1, QStringLiteral("-x_x0001_y"))        // a control character
                          .write(folder.path(), QStringLiteral("b.xlsx"));
    const Cells cells = compareBothWays({a, b}, {}, folder.path());
    const QString list = QStringLiteral("Differences");
    // Differences row 2 is A1, where both sides stay literal texts. Row 3 is A2 (1.5 against 2.25)
    // and row 4 is A3.
    EXPECT_EQ(at(cells, list, QStringLiteral("E2")), QStringLiteral("=1+1"));
    EXPECT_EQ(at(cells, list, QStringLiteral("F2")), QStringLiteral("@SUM(A1)"));
    EXPECT_EQ(at(cells, list, QStringLiteral("E4")), QStringLiteral("_x0041_"));
    EXPECT_EQ(at(cells, list, QStringLiteral("F4")), QStringLiteral("-x\\u0001y"));
    // The drawn sheet, named without the characters Excel forbids: file 2's values.
    const QString drawn = QStringLiteral("Data Q1Q2");
    // The drawn sheet puts column letters in row 2 and row numbers in column A. So file cell A1 is
    // drawn at B3, B1 at C3 and A2 at B4.
    EXPECT_EQ(at(cells, drawn, QStringLiteral("B2")), QStringLiteral("A"));
    EXPECT_EQ(at(cells, drawn, QStringLiteral("A3")), QStringLiteral("1"));
    EXPECT_EQ(at(cells, drawn, QStringLiteral("B3")), QStringLiteral("@SUM(A1)"));
    EXPECT_EQ(at(cells, drawn, QStringLiteral("C3")), QStringLiteral("same"));
    EXPECT_EQ(at(cells, drawn, QStringLiteral("B4")), QStringLiteral("2.25"));

    // In the file itself: no formula anywhere, the numbers as numbers.
    QProcess unzip;
    // unzip is an outside program. If it cannot run, its output is empty and the file-level checks
    // below are skipped.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), QDir(folder.path()).filePath(
                                                                     QStringLiteral("differences.xlsx")),
                                          QStringLiteral("xl/worksheets/*.xml")});
    unzip.waitForFinished();
    const QByteArray xml = unzip.readAllStandardOutput();
    if (!xml.isEmpty()) {
        // No <f> element in any worksheet means no cell was written as a formula, and 2.25 is
        // stored as a numeric <v>.
        EXPECT_FALSE(xml.contains("<f>"));
        EXPECT_TRUE(xml.contains("<v>2.25</v>"));
        // File 1's values in the changed cells' comments.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), QDir(folder.path()).filePath(
                                                                         QStringLiteral("differences.xlsx")),
                                              QStringLiteral("xl/comments1.xml")});
        unzip.waitForFinished();
        const QByteArray comments = unzip.readAllStandardOutput();
        EXPECT_TRUE(comments.contains("File 1: =1+1")) << comments.toStdString();
        EXPECT_TRUE(comments.contains("File 1: 1.5")) << comments.toStdString();
    }
}

TEST(WorkbookReport, SheetNamesAreUniqueWithinExcelsRules)
{
    // taken collects every name returned. A new name that matches a taken one regardless of case
    // gets " (2)".
    QSet<QString> taken;
    EXPECT_EQ(reportSheetName(QStringLiteral("Summary"), taken), QStringLiteral("Summary"));
    EXPECT_EQ(reportSheetName(QStringLiteral("summary"), taken), QStringLiteral("summary (2)"));
    // Excel's forbidden characters and the apostrophes at either end are dropped. A name left
    // empty becomes "Sheet".
    EXPECT_EQ(reportSheetName(QStringLiteral("'[a]:b*c?/d\\'"), taken), QStringLiteral("abcd"));
    EXPECT_EQ(reportSheetName(QStringLiteral("???"), taken), QStringLiteral("Sheet"));
    // "history" gets " (2)" though it was never returned here, since Excel reserves History as a
    // sheet name.
    EXPECT_EQ(reportSheetName(QStringLiteral("history"), taken), QStringLiteral("history (2)"));
    EXPECT_EQ(reportSheetName(QStringLiteral("Data Sheet #2"), taken), QStringLiteral("Data Sheet 2"));
    // Halves of surrogate pairs standing alone are left out, whole pairs kept.
    EXPECT_EQ(reportSheetName(QChar(0xDC05) + QStringLiteral("Plan") + QChar(0xD801), taken), QStringLiteral("Plan"));
    const QString emoji = QString::fromUcs4(U"\U0001F600", 1);
    // The high half in the middle is followed by a whole pair, not by its own low half, so it
    // alone goes.
    EXPECT_EQ(reportSheetName(emoji + QChar(0xD801) + emoji, taken), emoji + emoji);
    const QString longName(40, QLatin1Char('x'));
    // Excel caps names at 31 characters, so the first 40-character name is cut to 31. The second
    // is taken, so it is cut to 27 and " (2)" brings it back to 31.
    EXPECT_EQ(reportSheetName(longName, taken), QString(31, QLatin1Char('x')));
    EXPECT_EQ(reportSheetName(longName, taken), QString(27, QLatin1Char('x')) + QStringLiteral(" (2)"));
}

// The Summary's link to a compared sheet whose name holds "#" (which a link's
// target cannot) leads to its drawn sheet, named without it.
TEST(WorkbookReport, TheSummarysLinksLeadToTheirSheets)
{
    QTemporaryDir folder;
    // The name holds '#', which a link's target cannot, and apostrophes, which a quoted reference
    // must double.
    const QString name = QStringLiteral("Plan #2 'a' b");
    const QString a = test::XlsxBuilder(name).number(1, 1, 1).write(folder.path(), QStringLiteral("a.xlsx"));
    const QString b = test::XlsxBuilder(name).number(1, 1, 2).write(folder.path(), QStringLiteral("b.xlsx"));
    const Cells cells = compareBothWays({a, b}, {}, folder.path());
    // '#' is dropped and the inner apostrophes kept. B3 shows file 2's A1.
    EXPECT_EQ(at(cells, QStringLiteral("Plan 2 'a' b"), QStringLiteral("B3")), QStringLiteral("2"));

    QProcess unzip;
    // The Summary is the first worksheet in the file.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), QDir(folder.path()).filePath(
                                                                     QStringLiteral("differences.xlsx")),
                                          QStringLiteral("xl/worksheets/sheet1.xml")});
    unzip.waitForFinished();
    const QByteArray summary = unzip.readAllStandardOutput();
    if (summary.isEmpty())
        return; // no unzip here
    // The link quotes the sheet name and doubles each apostrophe inside it.
    EXPECT_TRUE(summary.contains("location=\"'Plan 2 ''a'' b'!A1\"")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("location=\"'Differences'!A1\"")) << summary.toStdString();
    // Exactly two links: one to the drawn sheet and one to Differences.
    EXPECT_EQ(summary.count("location="), 2);
    EXPECT_EQ(summary.count("'!A1\""), 2);
}

// A sheet whose name holds half a surrogate pair standing alone ("_xD801_" in
// the file) is drawn too: the workbook is written.
TEST(WorkbookReport, ASheetNamedWithHalfASurrogatePairIsDrawn)
{
    QTemporaryDir folder;
    const QString name = QStringLiteral("Plan_xD801_");
    const QString a = test::XlsxBuilder(name).number(1, 1, 1).write(folder.path(), QStringLiteral("a.xlsx"));
    const QString b = test::XlsxBuilder(name).number(1, 1, 2).write(folder.path(), QStringLiteral("b.xlsx"));
    const QString book = QDir(folder.path()).filePath(QStringLiteral("differences.xlsx"));
    const Result written = run({a, b, QStringLiteral("--format"), QStringLiteral("xlsx"),
                                QStringLiteral("--output-file"), book});
    EXPECT_EQ(written.status, 1) << written.err.toStdString();
    const Cells cells = cellsOf(book);
    // The lone half is dropped from the drawn sheet's name, leaving "Plan". File 2's value 2
    // appears at B3 and as Differences row 2's second value.
    EXPECT_EQ(at(cells, QStringLiteral("Plan"), QStringLiteral("B3")), QStringLiteral("2"));
    EXPECT_EQ(at(cells, QStringLiteral("Differences"), QStringLiteral("F2")), QStringLiteral("2"));
}

// A workbook that cannot be written is a plain message naming it, and leaves nothing behind.
TEST(WorkbookReport, AFailureNamesTheFileAndLeavesTheEarlierOneAsItWas)
{
    QTemporaryDir folder;
    const QString a = test::fixture(QStringLiteral("compare-a.xlsx"));
    const QString b = test::fixture(QStringLiteral("compare-b.xlsx"));
    // The parent folders do not exist, so the workbook cannot be created.
    const QString missing = QDir(folder.path()).filePath(QStringLiteral("no/such/folder/out.xlsx"));
    const Result failed =
        run({a, b, QStringLiteral("--format"), QStringLiteral("xlsx"), QStringLiteral("--output-file"), missing});
    EXPECT_EQ(failed.status, 2);
    EXPECT_TRUE(failed.err.contains(QStringLiteral("out.xlsx"))) << failed.err.toStdString();
    EXPECT_FALSE(failed.err.contains(QStringLiteral("in Duolex"))) << failed.err.toStdString();

    const QString target = QDir(folder.path()).filePath(QStringLiteral("out.xlsx"));
    // An earlier file at the target holds the text "earlier". It is also passed as file 2, and
    // that plain text run must fail with status 2.
    test::writeFile(folder.path(), QStringLiteral("out.xlsx"), "earlier");
    const Result broken = run({a, QDir(folder.path()).filePath(QStringLiteral("out.xlsx")), QStringLiteral("--format"),
                               QStringLiteral("xlsx"), QStringLiteral("--output-file"), target});
    EXPECT_EQ(broken.status, 2);
    QFile earlier(target);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    // The earlier file keeps its bytes, and no other file, hidden or not, is left in the folder.
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.xlsx")});

    // --format xlsx requires --output-file. Without it the status is 2 and the message names that
    // option.
    const Result needsFile = run({a, b, QStringLiteral("--format"), QStringLiteral("xlsx")});
    EXPECT_EQ(needsFile.status, 2);
    EXPECT_TRUE(needsFile.err.contains(QStringLiteral("--output-file"))) << needsFile.err.toStdString();
}

} // namespace
} // namespace duolex
