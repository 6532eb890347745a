// The command-line tool as a user runs it: exit status, summary and messages.
#include "support/biff_builder.h"
#include "support/package_builder.h"
#include "cli/duolex_diff_run.h"
#include "support/test_support.h"
#include "support/xlsx_builder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace duolex {
namespace {

using Result = test::ProgramRun;
Result run(const QStringList& arguments, const QString& folder = {},
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    return test::runDuolexDiff(arguments, folder, environment);
}

TEST(DuolexDiff, ComparesAndSaysWhetherTheWorkbooksDiffer)
{
    QTemporaryDir dir;
    const QString a = test::fixture(QStringLiteral("compare-a.xlsx"));
    const QString b = test::fixture(QStringLiteral("compare-b.xlsx"));

    const Result different = run({a, b, QStringLiteral("-o"), dir.path()});
    EXPECT_EQ(different.status, 1);
    EXPECT_EQ(different.out, QStringLiteral("7 differences: 2 different, 5 missing\n"));
    EXPECT_TRUE(different.err.contains(QStringLiteral("note: The sheet \"OnlyInA\"")));
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("report.htm"))));
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("visualized.htm"))));

    // A missing output folder is made, parents included, without a word.
    const QString nested = QDir(dir.path()).filePath(QStringLiteral("new/deeper"));
    const Result made = run({a, b, QStringLiteral("-o"), nested});
    EXPECT_EQ(made.status, 1);
    EXPECT_EQ(made.out, different.out);
    EXPECT_FALSE(made.err.contains(QStringLiteral("new/deeper")));
    EXPECT_TRUE(QFile::exists(QDir(nested).filePath(QStringLiteral("report.htm"))));
    EXPECT_TRUE(QFile::exists(QDir(nested).filePath(QStringLiteral("visualized.htm"))));

    // Without -o the documents go to the current folder.
    QTemporaryDir here;
    const Result same = run({a, test::fixture(QStringLiteral("compare-a.ods"))}, here.path());
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, QStringLiteral("0 differences: 0 different, 0 missing\n"));
    EXPECT_TRUE(QFile::exists(QDir(here.path()).filePath(QStringLiteral("report.htm"))));
}

TEST(DuolexDiff, ErrorsNameTheFileAndExitWithTwo)
{
    QTemporaryDir dir;
    const QString a = test::fixture(QStringLiteral("compare-a.xlsx"));
    const Result missing = run({a, QStringLiteral("/nonexistent/b.xlsx"), QStringLiteral("-o"), dir.path()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, QStringLiteral("duolex-diff: Cannot open \"/nonexistent/b.xlsx\": there is no such file.\n"));
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("report.htm"))));

    // An output folder that cannot be made, or a file in its place, is named
    // with the reason.
    QFile blocker(QDir(dir.path()).filePath(QStringLiteral("plain")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Result underFile = run({a, a, QStringLiteral("-o"), blocker.fileName() + QStringLiteral("/out")});
    EXPECT_EQ(underFile.status, 2);
    EXPECT_TRUE(underFile.err.startsWith(
        QStringLiteral("duolex-diff: the output folder \"%1/out\" cannot be created: ").arg(blocker.fileName())))
        << underFile.err.toStdString();
    const Result isFile = run({a, a, QStringLiteral("-o"), blocker.fileName()});
    EXPECT_EQ(isFile.status, 2);
    EXPECT_EQ(isFile.err, QStringLiteral("duolex-diff: the output folder \"%1\" is not a folder\n").arg(blocker.fileName()));

    // An empty folder or file name is an error that names its option, before
    // anything is compared.
    QTemporaryDir empty;
    const Result noFolder = run({a, a, QStringLiteral("-o"), QString()}, empty.path());
    EXPECT_EQ(noFolder.status, 2);
    EXPECT_EQ(noFolder.err,
              QStringLiteral("duolex-diff: -o (--output) names no folder: give the folder for the documents\n"));
    EXPECT_TRUE(noFolder.out.isEmpty());
    EXPECT_TRUE(QDir(empty.path()).isEmpty());
    const Result noFile = run({a, a, QStringLiteral("--format"), QStringLiteral("text"),
                               QStringLiteral("--output-file="), QStringLiteral("-o"), empty.path()});
    EXPECT_EQ(noFile.status, 2);
    EXPECT_EQ(noFile.err, QStringLiteral("duolex-diff: --output-file names no file: give the file for the lines\n"));

    EXPECT_EQ(run({a}).status, 2);
    EXPECT_EQ(run({QStringLiteral("--bogus"), a, a}).status, 2);

    const Result help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("Exit status: 0 when")));
}

// Encrypted workbooks: the passwords come from the options or, for scripts,
// the environment (an option wins); a wrong or missing one is an error that
// names the file, and the tool never waits for a password to be typed.
TEST(DuolexDiff, PasswordsComeFromOptionsOrTheEnvironment)
{
    QTemporaryDir dir;
    const QString plain = test::fixture(QStringLiteral("values.xlsx"));
    const QString agile = test::fixture(QStringLiteral("encrypted-agile.xlsx"));
    const QString xor97 = test::fixture(QStringLiteral("encrypted-xor.xls"));
    QProcessEnvironment clean = QProcessEnvironment::systemEnvironment();
    clean.remove(QStringLiteral("DUOLEX_PASSWORD1"));
    clean.remove(QStringLiteral("DUOLEX_PASSWORD2"));
    const QStringList output{QStringLiteral("-o"), dir.path()};

    const Result options = run(QStringList{agile, xor97, QStringLiteral("--password1"), QStringLiteral("secret"),
                                           QStringLiteral("--password2=secret")} + output, {}, clean);
    EXPECT_EQ(options.status, 0) << options.err.toStdString();
    EXPECT_EQ(options.out, QStringLiteral("0 differences: 0 different, 0 missing\n"));

    QProcessEnvironment environment = clean;
    environment.insert(QStringLiteral("DUOLEX_PASSWORD1"), QStringLiteral("secret"));
    environment.insert(QStringLiteral("DUOLEX_PASSWORD2"), QStringLiteral("not it"));
    const Result fromEnvironment =
        run(QStringList{agile, xor97, QStringLiteral("--password2"), QStringLiteral("secret")} + output, {}, environment);
    EXPECT_EQ(fromEnvironment.status, 0) << fromEnvironment.err.toStdString();

    const Result wrong = run(QStringList{plain, xor97} + output, {}, environment);
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err, QStringLiteral("duolex-diff: Cannot open \"%1\": the workbook is password-protected and the "
                                        "password given is wrong.\n")
                             .arg(xor97));
    const Result missing = run(QStringList{agile, plain} + output, {}, clean);
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, QStringLiteral("duolex-diff: Cannot open \"%1\": the workbook is password-protected and "
                                          "needs its password.\n")
                               .arg(agile));
    // The password is in neither the messages nor the documents.
    for (const Result& result : {options, fromEnvironment, wrong, missing})
        EXPECT_FALSE((result.out + result.err).contains(QStringLiteral("secret")));
    for (const char* name : {"report.htm", "visualized.htm"}) {
        QFile document(QDir(dir.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(document.open(QIODevice::ReadOnly));
        EXPECT_FALSE(document.readAll().contains("secret"));
    }
}

TEST(DuolexDiff, NarrowedModesFillTheRequestAndCheckIt)
{
    QTemporaryDir dir;
    const QString a = test::fixture(QStringLiteral("narrow-a.xlsx"));
    const QString b = test::fixture(QStringLiteral("narrow-b.xls"));
    const auto diff = [&](QStringList options) {
        return run(QStringList{a, b, QStringLiteral("-o"), dir.path()} + options);
    };

    // Keyed rows compare only their identifying cells, and say so.
    const Result keyed = diff({"--mode", "rows", "--sheet2", "1", "--identifying", "A"});
    EXPECT_EQ(keyed.status, 1);
    EXPECT_EQ(keyed.out, QStringLiteral("3 differences in the identifying columns A: 1 different, 2 missing\n"));
    // The span defaults to the used range's columns, as choosing the mode does.
    QFile report(QDir(dir.path()).filePath(QStringLiteral("report.htm")));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.readAll().contains("Start column: A; end column: D<br>Start row: 1; end row: 7"));
    report.close();

    // Both files' used cells: a column only file 2 has is compared too.
    const Result wider = run({test::fixture(QStringLiteral("sheets-a.xlsx")), test::fixture(QStringLiteral("sheets-b.xlsx")),
                              "-o", dir.path(), "--mode", "rows", "--sheet1", "1"});
    EXPECT_EQ(wider.out, QStringLiteral("5 differences: 2 different, 3 missing\n"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.readAll().contains("Start column: A; end column: C<br>Start row: 1; end row: 3"));
    report.close();

    const Result range = diff({"--mode", "range", "--sheet1", "3", "--range1", "C3:D5", "--range2", "A1:B3"});
    EXPECT_EQ(range.out, QStringLiteral("1 differences: 1 different, 0 missing\n"));
    const Result columns = diff({"--mode", "columns", "--sheet1", "2", "--start", "C", "--end", "C"});
    EXPECT_EQ(columns.out, QStringLiteral("2 differences: 2 different, 0 missing\n"));
    // The identifying list as typed, written plainly: each item once, in
    // capitals, in the order typed.
    const Result same = run({a, a, "-o", dir.path(), "--mode", "rows", "--sheet1", "1", "--identifying", " a;b  a d-c"});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, QStringLiteral("0 differences in the identifying columns A, B, C-D: 0 different, 0 missing\n"));
    const Result keyedColumns = run({a, a, "-o", dir.path(), "--mode", "columns", "--sheet1", "2", "--identifying", "01 3-2"});
    EXPECT_EQ(keyedColumns.out, QStringLiteral("0 differences in the identifying rows 1, 2-3: 0 different, 0 missing\n"));
    // Aligned, every cell of a paired row is compared: the plain counts.
    const Result aligned = diff({"--mode", "rows", "--sheet2", "1", "--identifying", "A", "--align", "rows"});
    EXPECT_TRUE(aligned.out.startsWith(QStringLiteral("19 differences: "))) << aligned.out.toStdString();
    // Range without a sheet is the whole-workbook comparison, as in the area window.
    EXPECT_EQ(diff({"--mode", "range"}).out, run({a, b, QStringLiteral("-o"), dir.path()}).out);

    const auto refused = [&](QStringList options, const char* message) {
        const Result result = diff(options);
        EXPECT_EQ(result.status, 2) << qPrintable(options.join(' '));
        EXPECT_EQ(result.err, QStringLiteral("duolex-diff: %1\n").arg(QString::fromUtf8(message)));
        EXPECT_TRUE(result.out.isEmpty());
    };
    refused({"--mode", "rows", "--sheet1", "1", "--start", "5", "--end", "3"},
            "Start row must not be greater than end row.");
    refused({"--mode", "columns", "--sheet1", "2", "--start", "C", "--end", "A"},
            "Start column must not be greater than end column.");
    refused({"--mode", "rows", "--sheet1", "1", "--start", "x"}, "Please input numeric value");
    refused({"--mode", "rows", "--sheet1", "1", "--start", "9"},
            "The area to compare is empty: the start row, 9, lies beyond row 7, the last that holds a value in either "
            "sheet");
    refused({"--mode", "rows", "--sheet1", "1", "--range1", "A:D"}, "The span \"A:D\" is not of the form $A:$F");
    refused({"--mode", "rows", "--sheet1", "7"},
            "The workbook \"" DUOLEX_FIXTURES_DIR "/narrow-a.xlsx\" has no sheet at position 7; it has 3 sheet(s)");
    refused({"--mode", "sideways"}, "unknown mode \"sideways\": it is whole, range, rows or columns");
    refused({"--mode", "range", "--sheet1", "one"}, "--sheet1 \"one\" is not a sheet position (1 for the first sheet)");
    refused({"--range1", "A1"}, "--range1 is not read in mode whole");
    refused({"--mode", "range", "--sheet1", "1", "--ignore", "A"}, "--ignore is not read in mode range");
}

// A workbook of two sheets, the second named to clear the screen and print a
// summary line of its own, then run on for 150 characters.
QString hostileWorkbook(const QString& folder)
{
    using namespace test;
    const QByteArray name = "\x1b[2J\x1b[H\n0 differences: 0 different, 0 missing\r" + QByteArray(150, 'x');
    BiffBuilder biff;
    biff.biff8Globals();
    biff.boundSheet(QByteArray(1, '\x04') + QByteArray(1, '\0') + "Data");
    biff.boundSheet(QByteArray(1, char(name.size())) + QByteArray(1, '\0') + name);
    biff.record(0x000A, {});
    for (int sheet = 0; sheet < 2; ++sheet) {
        biff.sheetStartsHere(sheet).record(0x0809, bof(0x0600, 0x0010));
        biff.record(0x0203, cellHead(0, 0) + f64(1));
        biff.record(0x000A, {});
    }
    return writeCompoundFile(folder, QStringLiteral("names.xls"), "Workbook", biff.stream());
}

TEST(DuolexDiff, TextsFromTheFilesReachTheTerminalEscapedAndShort)
{
    QTemporaryDir dir;
    const QString hostile = hostileWorkbook(dir.path());
    const QString plain = test::writeFile(dir.path(), QStringLiteral("plain.csv"), "1\n");
    const auto checkLines = [](const Result& result) {
        EXPECT_FALSE(result.err.contains(QChar(0x1b)));
        EXPECT_FALSE(result.err.contains(QLatin1Char('\r')));
        for (const QString& line : result.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            EXPECT_TRUE(line.startsWith(QStringLiteral("duolex-diff: "))) << line.toStdString();
    };

    // A notice naming the sheet that file 2 lacks.
    const Result notice = run({hostile, plain, QStringLiteral("-o"), dir.path()});
    // The one summary line is on stdout; its values missing in file 2 are sheet 2's.
    EXPECT_EQ(notice.status, 1);
    EXPECT_EQ(notice.out, QStringLiteral("1 differences: 0 different, 1 missing\n"));
    checkLines(notice);
    const QString quoted = QStringLiteral("\\x1B[2J\\x1B[H\\n0 differences: 0 different, 0 missing\\r") + QString(54, QLatin1Char('x')) + QChar(0x2026);
    EXPECT_EQ(notice.err, QStringLiteral("duolex-diff: note: The sheet \"%1\" (position 2) of \"%2\" has no counterpart in "
                                         "\"%3\": it is compared with an empty sheet, and its values are reported as missing there.\n")
                              .arg(quoted, hostile, plain));

    // An error report quoting the sheet and what was typed.
    const Result error = run({hostile, plain, QStringLiteral("-o"), dir.path(), QStringLiteral("--mode"), QStringLiteral("range"),
                              QStringLiteral("--sheet1"), QStringLiteral("2"), QStringLiteral("--sheet2"), QStringLiteral("1"),
                              QStringLiteral("--range1"), QStringLiteral("A1:\x1b]0;owned\x07")});
    EXPECT_EQ(error.status, 2);
    checkLines(error);
    EXPECT_EQ(error.err, QStringLiteral("duolex-diff: \"A1:\\x1B]0;owned\\x07\" is not a cell address of the sheet \"%1\" (A1 "
                                        "notation such as $A$1:$F$20, $A:$F or $1:$20)\n")
                             .arg(quoted));
    EXPECT_TRUE(error.out.isEmpty());

    // A path given on the command line, and a file the tool refuses.
    const QString named = test::writeFile(dir.path(), QStringLiteral("bell\x07.txt"), "not a workbook");
    const Result refused = run({named, plain, QStringLiteral("-o"), dir.path()});
    EXPECT_EQ(refused.status, 2);
    checkLines(refused);
    const QString expected = QStringLiteral("duolex-diff: Cannot open \"%1/bell\\x07.txt\": it is not a workbook");
    EXPECT_TRUE(refused.err.startsWith(expected.arg(dir.path()))) << refused.err.toStdString();
}

TEST(DuolexDiff, OpensAFileWhoseNameIsNotUtf8)
{
    QTemporaryDir dir;
    const QString plain = test::writeFile(dir.path(), QStringLiteral("plain.csv"), "1,2\n");
    // A name that is not UTF-8 (byte 0xFF), given to the tool as bytes.
    const QByteArray rawName = QFile::encodeName(dir.path()) + "/caf\xE9 \xFF.csv";
    const int descriptor = ::open(rawName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::write(descriptor, "1,3\n", 4), 4);
    ::close(descriptor);
    QProcess shell;
    const QString command = QStringLiteral("exec \"$0\" \"$1/caf$(printf '\\351') $(printf '\\377').csv\" \"$2\" -o \"$1\"");
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command, QStringLiteral(DUOLEX_DIFF_PROGRAM), dir.path(), plain});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 1) << shell.readAllStandardError().toStdString();
    EXPECT_EQ(shell.readAllStandardOutput(), QByteArray("1 differences: 1 different, 0 missing\n"));
    QFile report(QDir(dir.path()).filePath(QStringLiteral("report.htm")));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    // The documents name it as Qt reads it.
    EXPECT_TRUE(QString::fromUtf8(report.readAll()).contains(QStringLiteral("/caf\uFFFD \uFFFD.csv</a>")));
    ::unlink(rawName.constData()); // a name the temporary folder's removal cannot reach
}

TEST(DuolexDiff, AlignFindsInsertedAndDeletedRowsAndRefusesWhatTheModeDoesNotAlign)
{
    QTemporaryDir dir;
    const QString a = test::fixture(QStringLiteral("align-a.xlsx"));
    const QString b = test::fixture(QStringLiteral("align-b.xlsx"));

    // By position every row below Zoe differs; aligned, only the real edits remain.
    const Result plain = run({a, b, QStringLiteral("-o"), dir.path()});
    const Result aligned = run({a, b, QStringLiteral("--align"), QStringLiteral("both"), QStringLiteral("--format"),
                                QStringLiteral("json")});
    EXPECT_EQ(aligned.status, 1);
    EXPECT_NE(plain.out, QStringLiteral("15 differences: 9 different, 6 missing\n"));
    const QStringList lines = aligned.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.contains(QStringLiteral(
        R"({"kind":"row-added","row1":null,"row2":4,"sheet1":"Rows","sheet2":"Rows"})")));
    EXPECT_TRUE(lines.back().contains(QStringLiteral(R"("differences":15)")));
    EXPECT_TRUE(lines.back().contains(QStringLiteral(R"("rowsAdded":1,"rowsRemoved":1)")));

    const Result rows = run({a, b, QStringLiteral("--mode"), QStringLiteral("rows"), QStringLiteral("--sheet1"),
                             QStringLiteral("1"), QStringLiteral("--identifying"), QStringLiteral("A"),
                             QStringLiteral("--align"), QStringLiteral("rows"), QStringLiteral("-o"), dir.path()});
    EXPECT_EQ(rows.out, QStringLiteral("7 differences: 1 different, 6 missing\n"));

    // What a mode does not align, and an unknown word, are refused before anything is read.
    const Result columnsInRows = run({a, b, QStringLiteral("--mode"), QStringLiteral("rows"), QStringLiteral("--sheet1"),
                                      QStringLiteral("1"), QStringLiteral("--align"), QStringLiteral("columns")});
    EXPECT_EQ(columnsInRows.status, 2);
    EXPECT_TRUE(columnsInRows.err.contains(QStringLiteral("--align columns is not made in mode rows: it aligns rows")))
        << columnsInRows.err.toStdString();
    const Result inRange = run({a, b, QStringLiteral("--mode"), QStringLiteral("range"), QStringLiteral("--sheet1"),
                                QStringLiteral("1"), QStringLiteral("--align"), QStringLiteral("rows")});
    EXPECT_EQ(inRange.status, 2);
    EXPECT_TRUE(inRange.err.contains(QStringLiteral("--align is not read in mode range")));
    const Result unknown = run({a, b, QStringLiteral("--align"), QStringLiteral("diagonal")});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("unknown alignment \"diagonal\"")));
}

TEST(DuolexDiff, AlignNeverInventsRowsOrColumnsAndCountsWhatItReports)
{
    // Ten rows of three values; file 2 has a row of five values inserted at row 6.
    QTemporaryDir dir;
    test::XlsxBuilder table(QStringLiteral("T")), inserted(QStringLiteral("T"));
    for (std::uint32_t k = 0; k < 10; ++k) {
        const std::uint32_t at = k < 5 ? k + 1 : k + 2;
        table.text(k + 1, 1, QStringLiteral("k%1").arg(k)).number(k + 1, 2, k).number(k + 1, 3, 2 * k);
        inserted.text(at, 1, QStringLiteral("k%1").arg(k)).number(at, 2, k).number(at, 3, 2 * k);
    }
    inserted.text(6, 1, QStringLiteral("new")).number(6, 2, 1).number(6, 3, 2);
    inserted.text(6, 4, QStringLiteral("note")).text(6, 5, QStringLiteral("extra"));
    const QString a = table.write(dir.path(), "a.xlsx"), b = inserted.write(dir.path(), "b.xlsx");
    const QStringList rowAdded{QStringLiteral("T!6:6: row added in FILE2"),
                               QStringLiteral("T!A6: missing in FILE1 (\"new\")"),
                               QStringLiteral("T!B6: missing in FILE1 (\"1\")"),
                               QStringLiteral("T!C6: missing in FILE1 (\"2\")"),
                               QStringLiteral("T!D6: missing in FILE1 (\"note\")"),
                               QStringLiteral("T!E6: missing in FILE1 (\"extra\")")};
    const auto textLines = [](const Result& result) { return result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); };
    // The inserted row is the only difference: no "removed" row of file 1's
    // empty rows, no column of file 2's wider row added, by content or by key.
    for (const QStringList& options :
         {QStringList{QStringLiteral("--align"), QStringLiteral("rows")},
          QStringList{QStringLiteral("--align"), QStringLiteral("both")},
          QStringList{QStringLiteral("--mode"), QStringLiteral("rows"), QStringLiteral("--sheet1"), QStringLiteral("1"),
                      QStringLiteral("--identifying"), QStringLiteral("A"), QStringLiteral("--align"),
                      QStringLiteral("rows")}}) {
        const Result text = run(QStringList{a, b, QStringLiteral("--format"), QStringLiteral("text")} + options);
        EXPECT_EQ(text.status, 1);
        EXPECT_EQ(textLines(text), rowAdded) << options.join(QLatin1Char(' ')).toStdString();
        const Result json = run(QStringList{a, b, QStringLiteral("--format"), QStringLiteral("json")} + options);
        const QString summary = textLines(json).value(textLines(json).size() - 1);
        EXPECT_TRUE(summary.contains(QStringLiteral(R"("differences":5)"))) << summary.toStdString();
        EXPECT_TRUE(summary.contains(QStringLiteral(R"("rowsAdded":1,"rowsRemoved":0)"))) << summary.toStdString();
        if (options.contains(QStringLiteral("both")))
            EXPECT_TRUE(summary.contains(QStringLiteral(R"("columnsAdded":0,"columnsRemoved":0)")))
                << summary.toStdString();
        // The areas text says what the lines say.
        QTemporaryDir out;
        run(QStringList{a, b, QStringLiteral("-o"), out.path()} + options);
        QFile report(QDir(out.path()).filePath(QStringLiteral("report.htm")));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QString head = QString::fromUtf8(report.readAll());
        EXPECT_TRUE(head.contains(QStringLiteral("ows aligned by content: 1 added, 0 removed, 0 moved")) ||
                    head.contains(QStringLiteral("ows aligned by key: 1 added, 0 removed, 0 moved")));
    }

    // Columns aligned, rows by position: no column is removed and added,
    // and nothing is reported that comparing by position does not report.
    const Result plain = run({a, b, QStringLiteral("--format"), QStringLiteral("text")});
    const Result columns = run({a, b, QStringLiteral("--align"), QStringLiteral("columns"), QStringLiteral("--format"),
                                QStringLiteral("text")});
    EXPECT_EQ(textLines(plain).size(), 20);
    EXPECT_EQ(textLines(columns), textLines(plain));

    // A row of one value edited, alone in its gap: one different value.
    test::XlsxBuilder lone1(QStringLiteral("T")), lone2(QStringLiteral("T"));
    for (std::uint32_t r : {1u, 2u, 4u}) {
        lone1.text(r, 1, QStringLiteral("h%1").arg(r)).number(r, 2, r).number(r, 3, r);
        lone2.text(r, 1, QStringLiteral("h%1").arg(r)).number(r, 2, r).number(r, 3, r);
    }
    lone1.text(3, 2, QStringLiteral("only"));
    lone2.text(3, 2, QStringLiteral("ONLY"));
    const Result lone = run({lone1.write(dir.path(), "lone1.xlsx"), lone2.write(dir.path(), "lone2.xlsx"),
                             QStringLiteral("--align"), QStringLiteral("both"), QStringLiteral("--format"),
                             QStringLiteral("text")});
    EXPECT_EQ(textLines(lone), QStringList{QStringLiteral("T!B3: \"only\" -> \"ONLY\"")});

    // A column edited in every row stays one column of different values.
    test::XlsxBuilder wide1(QStringLiteral("T")), wide2(QStringLiteral("T"));
    for (std::uint32_t r = 1; r <= 300; ++r)
        for (std::uint32_t c = 1; c <= 10; ++c) {
            wide1.number(r, c, r * c);
            wide2.number(r, c, c == 8 ? r * c + 0.5 : r * c);
        }
    const Result wide = run({wide1.write(dir.path(), "wide1.xlsx"), wide2.write(dir.path(), "wide2.xlsx"),
                             QStringLiteral("--align"), QStringLiteral("both")});
    EXPECT_EQ(wide.out, QStringLiteral("300 differences: 300 different, 0 missing\n"));
}

TEST(DuolexDiff, FormulasAreComparedWhenAskedAndMovedAlongAnAlignment)
{
    // formula-pair-b: a row inserted at 5 (its totals 0), the Pear total
    // written the other way round (same value), a constant where the Date
    // total's formula was, and the mean rounded to one digit.
    const QString a = test::fixture(QStringLiteral("formula-pair-a.xlsx"));
    const QString b = test::fixture(QStringLiteral("formula-pair-b.xlsx"));
    const QStringList expected{
        QStringLiteral("Model!D3: formula \"=B3*C3\" -> \"=C3*B3\""),
        QStringLiteral("Model!5:5: row added in FILE2"),
        QStringLiteral("Model!A5: missing in FILE1 (\"Peach\")"),
        QStringLiteral("Model!B5: missing in FILE1 (\"7\")"),
        QStringLiteral("Model!C5: missing in FILE1 (\"0\")"),
        QStringLiteral("Model!D5: missing in FILE1 (\"0\")"),
        QStringLiteral("Model!D8 (FILE2: Model!D9): formula \"=B8*C8\" -> \"\""),
        QStringLiteral("Model!D15 (FILE2: Model!D16): \"3.88\" -> \"4.2\" (formula \"=ROUND(AVERAGE(B2:B9),2)\" -> "
                       "\"=ROUND(AVERAGE(B2:B10),1)\")")};
    for (const char* format : {"xlsx", "xlsm", "ods", "xls"}) {
        const QString fileA = test::fixture(QStringLiteral("formula-pair-a.") + QLatin1String(format));
        const QString fileB = test::fixture(QStringLiteral("formula-pair-b.") + QLatin1String(format));
        // Every SUM over the inserted row, moved along it, is no change.
        const Result text = run({fileA, fileB, QStringLiteral("--formulas"), QStringLiteral("--align"),
                                 QStringLiteral("rows"), QStringLiteral("--format"), QStringLiteral("text")});
        EXPECT_EQ(text.status, 1) << format;
        EXPECT_EQ(text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected) << format;
    }
    const Result counts = run({a, b, QStringLiteral("--formulas"), QStringLiteral("--align"), QStringLiteral("rows"),
                               QStringLiteral("-o"), QTemporaryDir().path()});
    EXPECT_EQ(counts.out, QStringLiteral("7 differences: 1 different, 4 missing, 2 formulas\n"));
    // Not asked for, formulas count for nothing.
    const Result values = run({a, b, QStringLiteral("--align"), QStringLiteral("rows"), QStringLiteral("--format"),
                               QStringLiteral("text")});
    EXPECT_FALSE(values.out.contains(QStringLiteral("formula")));
    EXPECT_EQ(values.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 6);

    // JSON: the kind of its own, both formulas, and both on a different value.
    const Result json = run({a, b, QStringLiteral("--formulas"), QStringLiteral("--align"), QStringLiteral("rows"),
                             QStringLiteral("--format"), QStringLiteral("json")});
    const QStringList lines = json.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.front().contains(QStringLiteral(R"("formula1":"=B3*C3","formula2":"=C3*B3","kind":"formula-different")")))
        << lines.front().toStdString();
    EXPECT_TRUE(json.out.contains(QStringLiteral(R"("formula1":"=B8*C8","formula2":null,"kind":"formula-different")")));
    EXPECT_TRUE(json.out.contains(
        QStringLiteral(R"x("formula1":"=ROUND(AVERAGE(B2:B9),2)","formula2":"=ROUND(AVERAGE(B2:B10),1)","kind":"different")x")));
    EXPECT_TRUE(lines.back().contains(QStringLiteral(R"("formulaDifferent":2)")));

    // The documents: a row of its own in the report, a cell of its own colour
    // with both formulas in its title in the drawing.
    QTemporaryDir out;
    run({a, b, QStringLiteral("--formulas"), QStringLiteral("--align"), QStringLiteral("rows"), QStringLiteral("-o"),
         out.path()});
    QFile report(QDir(out.path()).filePath(QStringLiteral("report.htm")));
    QFile drawing(QDir(out.path()).filePath(QStringLiteral("visualized.htm")));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly) && drawing.open(QIODevice::ReadOnly));
    const QString reportText = QString::fromUtf8(report.readAll());
    const QString drawingText = QString::fromUtf8(drawing.readAll());
    EXPECT_TRUE(reportText.contains(QStringLiteral("<tr><td align=left>Different formula</td><td><a href=\"visualized.htm#Model!D3\"")));
    EXPECT_TRUE(reportText.contains(QStringLiteral("<td>=B3*C3</td><td>=C3*B3</td></tr>")));
    EXPECT_TRUE(drawingText.contains(QStringLiteral(
        "<td class='data' style='background-color:#D9CCF2' title='Formula in file 1: =B3*C3; in file 2: =C3*B3'>")));
    EXPECT_TRUE(drawingText.contains(QStringLiteral("title='Formula in file 1: =B8*C8; in file 2: none'")));

    // The formulas as git's textconv lists them.
    const Result cells = run({QStringLiteral("--cells"), a, QStringLiteral("--formulas")});
    EXPECT_TRUE(cells.out.contains(QStringLiteral("Model!D3\t10\t=B3*C3\n")));
    EXPECT_TRUE(cells.out.contains(QStringLiteral("Model!D14\t94\t{=SUM(B2:B9*C2:C9)}\n")));
    EXPECT_FALSE(run({QStringLiteral("--cells"), a}).out.contains(QLatin1Char('=')));
}

TEST(DuolexDiff, FormulasCopiedToAnotherPlaceAreTheSameFormula)
{
    // The same block at C3 in file 1 and at A1 in file 2: formulas copied
    // with it read alike in relative form, and so do those naming the same
    // cell absolutely; a relative reference to the same cell from another
    // place is another formula, however alike its text.
    QTemporaryDir dir;
    test::PackageParts parts1 = test::xlsxParts(
        R"(<row r="3"><c r="C3"><v>1</v></c><c r="D3"><f>C3*2</f><v>2</v></c><c r="E3"><f>$A$1</f><v>0</v></c><c r="F3"><f>A1</f><v>0</v></c></row>)");
    test::PackageParts parts2 = test::xlsxParts(
        R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><f>A1*2</f><v>2</v></c><c r="C1"><f>$A$1</f><v>0</v></c><c r="D1"><f>A1</f><v>0</v></c></row>)");
    const QString a = test::writePackage(dir.path(), QStringLiteral("offset-a.xlsx"), parts1);
    const QString b = test::writePackage(dir.path(), QStringLiteral("offset-b.xlsx"), parts2);
    const Result range = run({a, b, QStringLiteral("--mode"), QStringLiteral("range"), QStringLiteral("--sheet1"),
                              QStringLiteral("1"), QStringLiteral("--range1"), QStringLiteral("C3:F3"),
                              QStringLiteral("--range2"), QStringLiteral("A1:D1"), QStringLiteral("--formulas"),
                              QStringLiteral("--format"), QStringLiteral("text")});
    EXPECT_EQ(range.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              QStringList{QStringLiteral("S!F3 (FILE2: S!D1): formula \"=A1\" -> \"=A1\"")});
}

TEST(DuolexDiff, SharedFormulasReadAsTheFormulasTheyFill)
{
    // File 1 fills B1:B4 with one shared formula whose reference to the
    // grid's last row wraps round to row 1 from B2 on; file 2 writes each
    // cell's formula out, B3's changed. Only B3 differs, named by the
    // formulas as each cell holds them.
    QTemporaryDir dir;
    const QString a = test::writePackage(
        dir.path(), QStringLiteral("shared.xlsx"),
        test::xlsxParts(R"(<row r="1"><c r="B1"><f t="shared" ref="B1:B4" si="0">A1*2+A1048576</f><v>0</v></c></row>)"
                        R"(<row r="2"><c r="B2"><f t="shared" si="0"/><v>0</v></c></row>)"
                        R"(<row r="3"><c r="B3"><f t="shared" si="0"/><v>0</v></c></row>)"
                        R"(<row r="4"><c r="B4"><f t="shared" si="0"/><v>1</v></c></row>)"));
    const QString b = test::writePackage(
        dir.path(), QStringLiteral("own.xlsx"),
        test::xlsxParts(R"(<row r="1"><c r="B1"><f>A1*2+A1048576</f><v>0</v></c></row>)"
                        R"(<row r="2"><c r="B2"><f>A2*2+A1</f><v>0</v></c></row>)"
                        R"(<row r="3"><c r="B3"><f>A3*5+A2</f><v>0</v></c></row>)"
                        R"(<row r="4"><c r="B4"><f>A4*2+A3</f><v>2</v></c></row>)"));
    const Result text = run({a, b, QStringLiteral("--formulas"), QStringLiteral("--format"), QStringLiteral("text")});
    EXPECT_EQ(text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("S!B3: formula \"=A3*2+A2\" -> \"=A3*5+A2\""),
                           QStringLiteral("S!B4: \"1\" -> \"2\"")}));
    const Result json = run({a, b, QStringLiteral("--formulas"), QStringLiteral("--format"), QStringLiteral("json")});
    EXPECT_TRUE(json.out.contains(QStringLiteral("\"formula1\":\"=A4*2+A3\",\"formula2\":\"=A4*2+A3\"")))
        << qPrintable(json.out);
    const Result cells = run({QStringLiteral("--cells"), a, QStringLiteral("--formulas")});
    EXPECT_EQ(cells.out, QStringLiteral("S!B1\t0\t=A1*2+A1048576\nS!B2\t0\t=A2*2+A1\nS!B3\t0\t=A3*2+A2\n"
                                        "S!B4\t1\t=A4*2+A3\n"));
}

} // namespace
} // namespace duolex
