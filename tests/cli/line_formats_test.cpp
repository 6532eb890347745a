// duolex-diff's other outputs: the differences one per line (text, JSON),
// a workbook's cells, and git's textconv and external diff.
#include "cli/duolex_diff_run.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

using Result = test::ProgramRun;
// Forwards to test::runDuolexDiff, so every test here reads the exit status, stdout and stderr of
// duolex-diff from the same ProgramRun shape.
Result run(const QStringList& arguments, const QString& folder = {}) { return test::runDuolexDiff(arguments, folder); }

// Drops empty pieces, so a trailing newline adds no empty last line and empty output gives an
// empty list; e.g. "a\n\nb\n" gives {"a", "b"}.
QStringList linesOf(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

// Each line of JSON output as an object; a line that is not one fails the test.
std::vector<QJsonObject> objectsOf(const QString& text)
{
    std::vector<QJsonObject> objects;
    for (const QString& line : linesOf(text)) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        // These are EXPECTs, not ASSERTs: a bad line is reported, and the loop goes on to the
        // remaining lines instead of stopping at the first.
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        EXPECT_TRUE(document.isObject()) << line.toStdString();
        // A line that is not an object still pushes document.object(), which Qt returns empty, so
        // the count of objects always equals the count of lines.
        objects.push_back(document.object());
    }
    return objects;
}

// The fixture name is Latin-1 text; test::fixture resolves it.
QString fixture(const char* name) { return test::fixture(QString::fromLatin1(name)); }

// Each case runs twice: once with --format text, compared line for line and in order, and once
// with JSON, where each object must match the text line at the same index and a final summary
// object must agree with the counts.
TEST(DifferenceLines, EveryKindOfDifferenceOfEachModeInTextAndJson)
{
    // The title names the case in SCOPED_TRACE. The arguments are shared by both formats, and text
    // holds the expected lines in output order.
    struct Case {
        const char* title;
        QStringList arguments;
        QStringList text;
    };
    // The compare-a and compare-b fixtures drive the whole-workbook case. The narrow fixtures are
    // used with --mode and the options for sheet, range, key and ignore.
    const QString a = fixture("compare-a.xlsx"), b = fixture("compare-b.xlsx");
    const QString narrowA = fixture("narrow-a.xlsx"), narrowB = fixture("narrow-b.xlsx");
    // In keyed modes a replaced record shows as a removed line and an added line, followed by the
    // cell differences of that record. Without a key, the same sheet gives only cell differences.
    const std::vector<Case> cases = {
        {"whole workbook: sheets named otherwise, a sheet only file 1 has",
         {a, b},
         {"Main!A1 (FILE2: Principal!A1): \"x\" -> \"y\"", "Main!B1 (FILE2: Principal!B1): missing in FILE2 (\"1\")",
          "Main!C2 (FILE2: Principal!C2): missing in FILE1 (\"new\")",
          "Main!A3 (FILE2: Principal!A3): missing in FILE1 (\"extra\")", "Offset!E5: missing in FILE1 (\"z\")",
          "Markup!A2: \"Grüße & 東京\" -> \"Grüße & 東京!\"", "OnlyInA!A1: missing in FILE2 (\"lonely\")"}},
        {"range: each file's own range",
         {narrowA, narrowB, "--mode", "range", "--sheet1", "3", "--range1", "C3:D5", "--range2", "A1:B3"},
         {"Offset!D4 (FILE2: Offset!B2): \"2\" -> \"20\""}},
        {"rows keyed: another record in rows 4, 5 and 7",
         {narrowA, narrowB, "--mode", "rows", "--sheet1", "1", "--identifying", "A"},
         {"Records!4:4: row removed from FILE1", "Records!4:4: row added in FILE2", "Records!A4: \"X\" -> \"Y\"",
          "Records!5:5: row removed from FILE1", "Records!5:5: row added in FILE2",
          "Records!A5: missing in FILE1 (\"1004\")", "Records!7:7: row removed from FILE1",
          "Records!7:7: row added in FILE2", "Records!A7: missing in FILE1 (\"1006\")"}},
        {"rows without a key: every cell, file 2's extra row too",
         {narrowA, narrowB, "--mode", "rows", "--sheet1", "1", "--end", "7"},
         {"Records!C3: \"7\" -> \"8\"", "Records!A4: \"X\" -> \"Y\"", "Records!A5: missing in FILE1 (\"1004\")",
          "Records!D6: \"x\" -> \"y\"", "Records!A7: missing in FILE1 (\"1006\")",
          "Records!B7: missing in FILE1 (\"Fritz\")", "Records!C7: missing in FILE1 (\"1\")",
          "Records!D7: missing in FILE1 (\"new\")"}},
        {"columns keyed by rows 1 and 3: column B replaced",
         {narrowA, narrowB, "--mode", "columns", "--sheet1", "2", "--identifying", "1, 3"},
         {"Headers!B:B: column removed from FILE1", "Headers!B:B: column added in FILE2",
          "Headers!B1: \"South\" -> \"Central\"", "Headers!D1: missing in FILE2 (\"West\")",
          "Headers!C3: \"7\" -> \"70\""}},
        {"columns without a key, row 2 ignored",
         {narrowA, narrowB, "--mode", "columns", "--sheet1", "2", "--ignore", "2", "--start", "B", "--end", "C"},
         {"Headers!B1: \"South\" -> \"Central\"", "Headers!C3: \"7\" -> \"70\"", "Headers!B10: \"34\" -> \"38\"",
          "Headers!C10: \"35\" -> \"39\""}},
    };
    // Runs use this empty folder, so the test can check that no report.htm appears there without
    // -o.
    QTemporaryDir here;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const Result text = run(c.arguments + QStringList{"--format", "text"}, here.path());
        // Status 1 stands for "differences found"; every case here has at least one. stderr is
        // printed only when the check fails.
        EXPECT_EQ(text.status, 1) << text.err.toStdString();
        EXPECT_EQ(linesOf(text.out), c.text);
        // Only the lines: no counts line, and no documents without -o.
        EXPECT_FALSE(QFile::exists(QDir(here.path()).filePath(QStringLiteral("report.htm"))));

        // The format is given as "JSON" here and as "json" below, and both are expected to be
        // accepted.
        const Result json = run(c.arguments + QStringList{"--format", "JSON"}, here.path());
        EXPECT_EQ(json.status, 1);
        const std::vector<QJsonObject> objects = objectsOf(json.out);
        // This is an ASSERT because c.text[i] is indexed below. The extra object is the trailing
        // summary.
        ASSERT_EQ(objects.size(), std::size_t(c.text.size()) + 1);
        int different = 0, missing = 0, replaced = 0;
        // Stops before the last object, which is the summary and not a difference.
        for (std::size_t i = 0; i < objects.size() - 1; ++i) {
            const QJsonObject& object = objects[i];
            const QString kind = object[QStringLiteral("kind")].toString();
            const QString& line = c.text[qsizetype(i)];
            // The same difference as the text line, the same place in file 1.
            if (kind == QLatin1String("different")) {
                ++different;
                // E.g. an object with text1 "x" and text2 "y" must match the line holding "\"x\"
                // -> \"y\"", as Main!A1 does.
                EXPECT_TRUE(line.contains(QStringLiteral("\"%1\" -> \"%2\"")
                                              .arg(object[QStringLiteral("text1")].toString(),
                                                   object[QStringLiteral("text2")].toString())));
            } else if (kind.startsWith(QLatin1String("missing-in-file"))) {
                ++missing;
                // "missing-in-file2" means the value exists only in file 1, so text1 carries it.
                // E.g. Main!B1 has text1 "1" and the line "missing in FILE2 (\"1\")".
                const bool in2 = kind.endsWith(u'2');
                EXPECT_TRUE(line.contains(QStringLiteral("missing in FILE%1 (\"%2\")")
                                              .arg(in2 ? 2 : 1)
                                              .arg(object[in2 ? QStringLiteral("text1") : QStringLiteral("text2")]
                                                       .toString())));
                // The side that lacks the cell carries an empty text, not the other side's value.
                EXPECT_TRUE(object[in2 ? QStringLiteral("text2") : QStringLiteral("text1")].toString().isEmpty());
            } else {
                // Counts each half of a row or column replacement on its own; the summary's
                // replaced counts are checked against half of this total below.
                ++replaced;
                EXPECT_TRUE(kind == QLatin1String("row-removed") || kind == QLatin1String("row-added") ||
                            kind == QLatin1String("column-removed") || kind == QLatin1String("column-added"));
                // Turns the kind into the words of the line: "row-removed" becomes "row removed",
                // which the line "Records!4:4: row removed from FILE1" contains.
                EXPECT_TRUE(line.contains(kind.section(u'-', 0, 0) + QLatin1Char(' ') + kind.section(u'-', 1)));
            }
            // A cell difference has cell1, a row replacement has row1, and a column replacement
            // has column1. The first key present is used.
            const QJsonValue place1 = object.contains(QStringLiteral("cell1")) ? object[QStringLiteral("cell1")]
                                      : object.contains(QStringLiteral("row1")) ? object[QStringLiteral("row1")]
                                                                                : object[QStringLiteral("column1")];
            const QString sheet1 = object[QStringLiteral("sheet1")].toString();
            // A null place means the difference lies on a sheet only file 2 has, so the line
            // cannot start with a place in file 1.
            if (!place1.isNull())
                EXPECT_TRUE(line.startsWith(sheet1 + QLatin1Char('!') +
                                            (place1.isDouble() ? QString::number(place1.toInt()) : place1.toString())))
                    << line.toStdString();
            else
                EXPECT_TRUE(object[QStringLiteral("sheet2")].isString()); // a sheet only file 2 has
        }
        const QJsonObject& summary = objects.back();
        EXPECT_EQ(summary[QStringLiteral("kind")].toString(), QStringLiteral("summary"));
        EXPECT_EQ(summary[QStringLiteral("different")].toInt(), different);
        EXPECT_EQ(summary[QStringLiteral("missing")].toInt(), missing);
        // "differences" counts only the cell-level kinds, never the row or column replacements.
        EXPECT_EQ(summary[QStringLiteral("differences")].toInt(), different + missing);
        // Each replaced row or column gives two objects, removed and added. E.g. the keyed rows
        // case replaces rows 4, 5 and 7: 2 × (3 + 0) = 6 objects.
        EXPECT_EQ(2 * (summary[QStringLiteral("rowsReplaced")].toInt() + summary[QStringLiteral("columnsReplaced")].toInt()),
                  replaced);
    }

    // A sheet that file 1 lacks: its cells have no place in file 1.
    const Result reversed = run({b, a, "--format", "json"});
    // With the files swapped, the sheet OnlyInA now exists only in file 2.
    const std::vector<QJsonObject> objects = objectsOf(reversed.out);
    ASSERT_GE(objects.size(), 2u);
    // The second-to-last object is the last difference before the summary. In the forward case
    // OnlyInA's cell is listed last too.
    const QJsonObject& onlyIn2 = objects[objects.size() - 2];
    EXPECT_TRUE(onlyIn2[QStringLiteral("sheet1")].isNull() && onlyIn2[QStringLiteral("cell1")].isNull());
    EXPECT_EQ(onlyIn2[QStringLiteral("sheet2")].toString(), QStringLiteral("OnlyInA"));
    EXPECT_EQ(onlyIn2[QStringLiteral("kind")].toString(), QStringLiteral("missing-in-file1"));
    // The summary carries a notices array whose first entry names the sheet that one file lacks.
    EXPECT_TRUE(objects.back()[QStringLiteral("notices")].toArray().first().toString().contains(QStringLiteral("OnlyInA")));
    // The text line for that cell uses file 2's sheet name and has no "(FILE2: …)" part.
    EXPECT_TRUE(linesOf(run({b, a, "--format", "text"}).out).contains(QStringLiteral("OnlyInA!A1: missing in FILE1 (\"lonely\")")));

    // The same values: no line, a summary of none, exit 0.
    const Result same = run({a, fixture("compare-a.ods"), "--format", "json"});
    // Equal values give exit 0, even between an xlsx and an ods workbook.
    EXPECT_EQ(same.status, 0);
    // Only the summary object is printed.
    ASSERT_EQ(objectsOf(same.out).size(), 1u);
    EXPECT_EQ(objectsOf(same.out)[0][QStringLiteral("differences")].toInt(), 0);
    // Text output is entirely empty: text mode writes no counts line on stdout when there are no
    // differences.
    EXPECT_EQ(run({a, fixture("compare-a.ods"), "--format", "text"}).out, QString());
}

// Two comma-separated files whose texts hold what breaks lines and quotes.
QString hostileTexts(const QString& folder, const QString& name, bool second)
{
    // Both files have the same first record: a quoted field with doubled quotes, a newline and a
    // tab, then a field with a backslash. Only the later lines differ between the two files.
    QByteArray csv;
    csv += "\"say \"\"hi\"\"\nand\tmore\",back\\slash\n";
    csv += second ? "\x1b[31mred,x\n" : "plain,x\n";
    // The literal is split after the hex escape so that the "e" of "evil" is not read as one more
    // hex digit of that escape.
    csv += second ? "line\xe2\x80\xa8sep,\xe2\x80\xae" "evil\n" : "line,good\n";
    // In file 1 the quotes keep "crlf\r\nend" in one cell, A4. In file 2 it is unquoted, so the
    // line breaks into A4 "crlf" and A5 "end", which file 1 lacks.
    csv += second ? "crlf\r\nend\n" : "\"crlf\r\nend\"\n";
    return test::writeFile(folder, name, csv);
}

TEST(DifferenceLines, AnyTextKeepsOneLinePerDifferenceAndReadsBackExactly)
{
    QTemporaryDir dir;
    // The sheet name comes from the base name of the file. Its apostrophe and space make the
    // output quote it with the apostrophe doubled: 'it''s data'.
    const QString a = hostileTexts(dir.path(), QStringLiteral("it's data.csv"), false);
    const QString b = hostileTexts(dir.path(), QStringLiteral("it's data 2.csv"), true);

    const Result text = run({a, b, "--format", "text", "--mode", "range", "--sheet1", "1", "--range1", "A1:B5"});
    EXPECT_EQ(text.status, 1) << text.err.toStdString();
    EXPECT_EQ(linesOf(text.out),
              (QStringList{"'it''s data'!A2 (FILE2: 'it''s data 2'!A2): \"plain\" -> \"\\u001b[31mred\"",
                           "'it''s data'!A3 (FILE2: 'it''s data 2'!A3): \"line\" -> \"line\\u2028sep\"",
                           "'it''s data'!B3 (FILE2: 'it''s data 2'!B3): \"good\" -> \"\\u202eevil\"",
                           "'it''s data'!A4 (FILE2: 'it''s data 2'!A4): \"crlf\\r\\nend\" -> \"crlf\"",
                           "'it''s data'!A5 (FILE2: 'it''s data 2'!A5): missing in FILE1 (\"end\")"}));

    // JSON gives back every text exactly, whatever it holds.
    const Result json = run({a, b, "--format", "json", "--mode", "range", "--sheet1", "1", "--range1", "A1:B5"});
    // Five differences plus the summary.
    const std::vector<QJsonObject> objects = objectsOf(json.out);
    ASSERT_EQ(objects.size(), 6u);
    // Unlike the text lines, JSON strings hold the raw characters, so they compare equal to the
    // originals.
    EXPECT_EQ(objects[0][QStringLiteral("text2")].toString(), QStringLiteral("\x1b[31mred"));
    EXPECT_EQ(objects[1][QStringLiteral("text2")].toString(), QStringLiteral("line\u2028sep"));
    EXPECT_EQ(objects[2][QStringLiteral("text2")].toString(), QStringLiteral("\u202e") + QStringLiteral("evil"));
    EXPECT_EQ(objects[3][QStringLiteral("text1")].toString(), QStringLiteral("crlf\r\nend"));
    // The sheet name comes back unquoted and with its single apostrophe.
    EXPECT_EQ(objects[3][QStringLiteral("sheet1")].toString(), QStringLiteral("it's data"));

    // The cells of a workbook, one line each, the first with its quotes,
    // newline, tab and backslash escaped.
    const Result cells = run({"--cells", a});
    EXPECT_EQ(cells.status, 0);
    // A tab separates place and text. The CSV's doubled quotes come back as single quotes, while
    // the newline, tab and backslash are escaped so that each cell stays on one line.
    EXPECT_EQ(linesOf(cells.out), (QStringList{"'it''s data'!A1\tsay \"hi\"\\nand\\tmore",
                                               "'it''s data'!B1\tback\\\\slash", "'it''s data'!A2\tplain",
                                               "'it''s data'!B2\tx", "'it''s data'!A3\tline",
                                               "'it''s data'!B3\tgood", "'it''s data'!A4\tcrlf\\r\\nend"}));
}

TEST(DifferenceLines, OutputFileDocumentsAndExitStatus)
{
    QTemporaryDir dir;
    const QString a = fixture("compare-a.xlsx"), b = fixture("compare-b.xlsx");
    // lines.txt does not exist yet; --output-file creates it.
    const QString lines = QDir(dir.path()).filePath(QStringLiteral("lines.txt"));

    // Into a file: stdout keeps the counts line; no documents without -o.
    const Result toFile = run({a, b, "--format", "text", "--output-file", lines}, dir.path());
    EXPECT_EQ(toFile.status, 1);
    // With the lines in a file, stdout carries only the counts line, and its 7 equals the number
    // of lines written.
    EXPECT_EQ(toFile.out, QStringLiteral("7 differences: 2 different, 5 missing\n"));
    QFile file(lines);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(linesOf(QString::fromUtf8(file.readAll())).size(), 7);
    file.close();
    // --output-file writes no documents, so the working folder stays without report.htm.
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("report.htm"))));

    // With -o the documents are written as well.
    const Result both = run({a, b, "--format", "json", "-o", dir.path()});
    // With -o the JSON objects still go to stdout: 7 differences plus the summary.
    EXPECT_EQ(objectsOf(both.out).size(), 8u);
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("visualized.htm"))));

    // A run that fails leaves the earlier file as it was, with exit status 2.
    const QByteArray earlier = "earlier lines\n";
    // Fills lines.txt with known text, so it can be shown untouched after a refused run.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(earlier);
    file.close();
    const Result failed = run({fixture("narrow-a.xlsx"), fixture("narrow-b.xlsx"), "--format", "text",
                               "--output-file", lines, "--mode", "rows", "--sheet1", "1", "--range1", "A:D"});
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(failed.err, QStringLiteral("duolex-diff: The span \"A:D\" is not of the form $A:$F\n"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The earlier content survives, so a refused run neither truncates nor replaces the output
    // file.
    EXPECT_EQ(file.readAll(), earlier);

    // Each refused call must exit 2 and print exactly one line on stderr: the "duolex-diff: "
    // prefix, the message and a newline.
    const auto refused = [&](QStringList arguments, const char* message) {
        const Result result = run(arguments);
        EXPECT_EQ(result.status, 2) << qPrintable(arguments.join(' '));
        EXPECT_EQ(result.err, QStringLiteral("duolex-diff: %1\n").arg(QString::fromUtf8(message)));
    };
    refused({a, b, "--format", "xml"}, "unknown format \"xml\": it is text, json or xlsx");
    // Without --format there are no lines to write, so --output-file alone is refused.
    refused({a, b, "--output-file", lines}, "--output-file takes the lines of --format");
    refused({a, b, "--format", "xlsx"}, "--format xlsx writes a workbook: give its name with --output-file FILE.xlsx");
    // The system's reason for the failed open follows the colon.
    refused({a, b, "--format", "text", "--output-file", "/nonexistent/lines.txt"},
            "the output file \"/nonexistent/lines.txt\" cannot be written: No such file or directory");
    refused({"--cells", "/nonexistent/a.xlsx"}, "Cannot open \"/nonexistent/a.xlsx\": there is no such file.");
    // A second workbook after --cells is refused, not ignored.
    refused({"--cells", a, b}, "--cells lists one workbook, given as its value (see --help)");
}

// Runs git in `repository` with a home of its own, so that no user or
// system configuration takes part.
Result git(const QString& repository, const QStringList& arguments)
{
    // The process is waited on synchronously. Its result is read whether or not git finished
    // within the time limit.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // git reads the user configuration from $HOME, so pointing HOME at the fresh repository leaves
    // only the settings made here.
    environment.insert(QStringLiteral("HOME"), repository);
    // Makes git skip the system-wide configuration file.
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    // A pager could wait for a terminal; cat passes the output straight through to be captured.
    environment.insert(QStringLiteral("GIT_PAGER"), QStringLiteral("cat"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(repository);
    process.start(QStringLiteral("git"), arguments);
    // Waits up to 60 seconds.
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(GitDiff, TextconvAndExternalDiffShowTheChangedCells)
{
    // The test is skipped where git cannot be found on PATH.
    if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())
        GTEST_SKIP() << "git is not installed";
    QTemporaryDir dir;
    const QString repository = dir.path();
    // Replaces book.xlsx with a fixture, or only removes it when source is null. "add -A" stages
    // removals as well, so a null source commits the deletion.
    const auto commit = [&](const char* source, const char* message) {
        const QString book = QDir(repository).filePath(QStringLiteral("book.xlsx"));
        QFile::remove(book);
        if (source) {
            // Inside the lambda an ASSERT leaves only the lambda, not the test.
            ASSERT_TRUE(QFile::copy(fixture(source), book));
        }
        ASSERT_EQ(git(repository, {"add", "-A"}).status, 0);
        ASSERT_EQ(git(repository, {"commit", "-q", "-m", message}).status, 0);
    };
    // A commit needs a user name and email, set here in the repository's own configuration.
    ASSERT_EQ(git(repository, {"init", "-q"}).status, 0);
    git(repository, {"config", "user.name", "Duolex"});
    git(repository, {"config", "user.email", "duolex@example.org"});
    // Routes *.xlsx files to the diff driver "duolex", whose textconv and command settings are
    // configured below. The first commit's "add -A" also commits this file.
    test::writeFile(repository, QStringLiteral(".gitattributes"), "*.xlsx diff=duolex\n");
    // After these two commits HEAD~1 holds compare-a and HEAD holds compare-b.
    commit("compare-a.xlsx", "first");
    commit("compare-b.xlsx", "second");
    // The single quotes keep a program path with spaces whole when git hands the setting to a
    // shell.
    const QString program = QStringLiteral("'%1'").arg(QStringLiteral(DUOLEX_DIFF_PROGRAM));

    // textconv: git diffs the cell listings of the two commits.
    git(repository, {"config", "diff.duolex.textconv", program + QStringLiteral(" --cells")});
    const Result textconv = git(repository, {"diff", "HEAD~1", "HEAD"});
    EXPECT_EQ(textconv.status, 0) << textconv.err.toStdString();
    const QStringList listed = linesOf(textconv.out);
    // A "-" line exists only in the old listing, a "+" line only in the new one, and a space marks
    // an unchanged context line such as Offset!C3.
    for (const char* line : {"-Main!A1\tx", "+Principal!A1\ty", "+Offset!E5\tz", "-Markup!A2\tGrüße & 東京",
                             "+Markup!A2\tGrüße & 東京!", "-OnlyInA!A1\tlonely", " Offset!C3\tk"})
        EXPECT_TRUE(listed.contains(QString::fromUtf8(line))) << line << "\n" << textconv.out.toStdString();

    // External diff: the changed cells in the text format, and exit 0.
    git(repository, {"config", "--unset", "diff.duolex.textconv"});
    git(repository, {"config", "diff.duolex.command", program + QStringLiteral(" --git-external-diff")});
    const Result external = git(repository, {"diff", "HEAD~1", "HEAD"});
    EXPECT_EQ(external.status, 0) << external.err.toStdString();
    // One header line, then the same lines that --format text prints for the same two workbooks,
    // without git's own diff lines.
    EXPECT_EQ(linesOf(external.out),
              (QStringList{"diff --duolex a/book.xlsx b/book.xlsx", "Main!A1 (FILE2: Principal!A1): \"x\" -> \"y\"",
                           "Main!B1 (FILE2: Principal!B1): missing in FILE2 (\"1\")",
                           "Main!C2 (FILE2: Principal!C2): missing in FILE1 (\"new\")",
                           "Main!A3 (FILE2: Principal!A3): missing in FILE1 (\"extra\")",
                           "Offset!E5: missing in FILE1 (\"z\")", "Markup!A2: \"Grüße & 東京\" -> \"Grüße & 東京!\"",
                           "OnlyInA!A1: missing in FILE2 (\"lonely\")"}));

    // A workbook removed, and one added: compared with no workbook (/dev/null).
    commit(nullptr, "removed");
    // HEAD~1 has compare-b and HEAD has no workbook. Every cell is then missing in FILE2, and with
    // no sheet in file 2 the lines carry no "(FILE2: …)".
    const Result removed = git(repository, {"diff", "HEAD~1", "HEAD"});
    EXPECT_EQ(removed.status, 0) << removed.err.toStdString();
    EXPECT_TRUE(linesOf(removed.out).contains(QStringLiteral("Principal!A1: missing in FILE2 (\"y\")")));
    // Reversing the commits makes HEAD~2's compare-a the added file, so its cells are missing in
    // FILE1.
    const Result added = git(repository, {"diff", "HEAD", "HEAD~2"});
    EXPECT_TRUE(linesOf(added.out).contains(QStringLiteral("Main!A1: missing in FILE1 (\"x\")")));

    // A file that is no workbook stops git's diff with the reason.
    test::writeFile(repository, QStringLiteral("book.xlsx"), "not a workbook");
    git(repository, {"add", "book.xlsx"});
    // Compares the staged broken file with HEAD~1's workbook, so the external command has to open
    // it.
    const Result broken = git(repository, {"diff", "--cached", "HEAD~1"});
    // The failure of the external command ends git's diff with a non-zero status and the command's
    // message on stderr.
    EXPECT_NE(broken.status, 0);
    EXPECT_TRUE(broken.err.contains(QStringLiteral("duolex-diff: Cannot open"))) << broken.err.toStdString();
}

} // namespace
} // namespace duolex
