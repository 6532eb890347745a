// The command-line tool as a user runs it: exit status, summary and messages.
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace duolex {
namespace {

struct Result {
    int status;
    QString out;
    QString err;
};

Result run(const QStringList& arguments, const QString& folder = QString())
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(QStringLiteral(DUOLEX_DIFF_PROGRAM), arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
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

    const Result noFolder = run({a, a, QStringLiteral("-o"), QStringLiteral("/nonexistent/out")});
    EXPECT_EQ(noFolder.status, 2);
    EXPECT_EQ(noFolder.err, QStringLiteral("duolex-diff: the output folder \"/nonexistent/out\" does not exist\n"));

    EXPECT_EQ(run({a}).status, 2);
    EXPECT_EQ(run({QStringLiteral("--bogus"), a, a}).status, 2);

    const Result help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("Exit status: 0 when")));
}

TEST(DuolexDiff, NarrowedModesFillTheRequestAndCheckIt)
{
    QTemporaryDir dir;
    const QString a = test::fixture(QStringLiteral("narrow-a.xlsx"));
    const QString b = test::fixture(QStringLiteral("narrow-b.xls"));
    const auto diff = [&](QStringList options) {
        return run(QStringList{a, b, QStringLiteral("-o"), dir.path()} + options);
    };

    const Result keyed = diff({"--mode", "rows", "--sheet2", "1", "--identifying", "A"});
    EXPECT_EQ(keyed.status, 1);
    EXPECT_EQ(keyed.out, QStringLiteral("3 differences: 1 different, 2 missing\n"));
    // The span defaults to the used range's columns, as choosing the mode does.
    QFile report(QDir(dir.path()).filePath(QStringLiteral("report.htm")));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.readAll().contains("Start column: A; end column: D<br>Start row: 1; end row: 7"));

    const Result range = diff({"--mode", "range", "--sheet1", "3", "--range1", "C3:D5", "--range2", "A1:B3"});
    EXPECT_EQ(range.out, QStringLiteral("1 differences: 1 different, 0 missing\n"));
    const Result columns = diff({"--mode", "columns", "--sheet1", "2", "--start", "C", "--end", "C"});
    EXPECT_EQ(columns.out, QStringLiteral("2 differences: 2 different, 0 missing\n"));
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
    refused({"--mode", "rows", "--sheet1", "1", "--range1", "A:D"}, "The span \"A:D\" is not of the form $A:$F");
    refused({"--mode", "rows", "--sheet1", "7"},
            "The workbook \"" DUOLEX_FIXTURES_DIR "/narrow-a.xlsx\" has no sheet at position 7; it has 3 sheet(s)");
    refused({"--mode", "sideways"}, "unknown mode \"sideways\": it is whole, range, rows or columns");
    refused({"--mode", "range", "--sheet1", "one"}, "--sheet1 \"one\" is not a sheet position (1 for the first sheet)");
    refused({"--range1", "A1"}, "--range1 is not read in mode whole");
    refused({"--mode", "range", "--sheet1", "1", "--ignore", "A"}, "--ignore is not read in mode range");
}

TEST(DuolexDiff, RunsAtOnceKeepTheirOwnDocumentsAndLeaveNothingBehind)
{
    const QString a = test::fixture(QStringLiteral("compare-a.xlsx"));
    const QString b = test::fixture(QStringLiteral("compare-b.xlsx"));
    const QString same = test::fixture(QStringLiteral("simple.xlsx"));
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < 8; ++i) {
        folders.push_back(std::make_unique<QTemporaryDir>());
        runs.push_back(std::make_unique<QProcess>());
        const bool different = i % 2 == 0;
        runs.back()->start(QStringLiteral(DUOLEX_DIFF_PROGRAM),
                           {different ? a : same, different ? b : same, QStringLiteral("-o"), folders.back()->path()});
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ASSERT_TRUE(runs[i]->waitForFinished(60000));
        EXPECT_EQ(runs[i]->exitCode(), i % 2 == 0 ? 1 : 0) << runs[i]->readAllStandardError().toStdString();
        QFile report(QDir(folders[i]->path()).filePath(QStringLiteral("report.htm")));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << i;
        EXPECT_EQ(report.readAll().contains("compare-b.xlsx"), i % 2 == 0) << i;
        // Only the two documents: the run's working folder went with it.
        EXPECT_EQ(QDir(folders[i]->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("report.htm"), QStringLiteral("visualized.htm")}));
    }

    // Nothing is written beside the program: a copy of it whose folder cannot
    // hold a "temp" folder still compares.
    QTemporaryDir program;
    const QString copy = QDir(program.path()).filePath(QStringLiteral("duolex-diff"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(DUOLEX_DIFF_PROGRAM), copy));
    test::writeFile(program.path(), QStringLiteral("temp"), "not a folder");
    QProcess run;
    run.start(copy, {same, same, QStringLiteral("-o"), folders[0]->path()});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
}

} // namespace
} // namespace duolex
