// The command-line tool as a user runs it: exit status, summary and messages.
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

} // namespace
} // namespace duolex
