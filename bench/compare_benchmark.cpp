// Comparison figures: duolex-diff on generated xlsx workbooks, both documents
// written, each run in a process of its own. Prints each run's wall time and
// peak memory, with the tool's own split into reading, comparing and writing.
//   whole workbook: two 1,000,000-cell workbooks (100,000 rows by 10 columns,
//                   one cell in ten differing, all in column F)
//   rows keyed:     the same pair, identifying column A (every record agrees),
//                   and identifying column F (every record differs)
//   columns:        two 1,000 by 1,000 workbooks, every row compared, and every
//                   row identifying (the split drawing)
// Given two workbooks (and duolex-diff's options), it measures that one run:
//   build/bench/compare_benchmark FILE1 FILE2 [--mode rows --end 1048576 ...]
#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

using namespace duolex;

namespace {

// Runs duolex-diff with `arguments` and prints its figures.
void measure(const char* title, const QString& program, const QStringList& arguments)
{
    QTemporaryDir output;
    QStringList all = arguments;
    all << QStringLiteral("-o") << output.path() << QStringLiteral("--timings");
    std::vector<QByteArray> storage{program.toLocal8Bit()};
    for (const QString& argument : all)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::printf("%s\n  ", title);
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::printf("cannot start %s\n", argv[0]);
        return;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double wall = clock.nsecsElapsed() / 1e9;
    const auto size = [&](const char* name) {
        return QFileInfo(QDir(output.path()).filePath(QLatin1String(name))).size() / 1e6;
    };
    std::printf("  %.3f s wall, peak memory %.0f MB, exit status %d; report.htm %.1f MB, visualized.htm %.1f MB\n\n",
                wall, usage.ru_maxrss / 1024.0, WIFEXITED(status) ? WEXITSTATUS(status) : -1, size("report.htm"),
                size("visualized.htm"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/duolex-diff"));
    const QStringList given = QCoreApplication::arguments().mid(1);
    if (given.size() >= 2) {
        QStringList shown = given;
        shown[0] = QFileInfo(given[0]).fileName();
        shown[1] = QFileInfo(given[1]).fileName();
        measure(qPrintable(shown.join(QLatin1Char(' '))), program, given);
        return 0;
    }
    const QString a = bench::generatedXlsx(QStringLiteral("compare-1m-a.xlsx"), 100000, 10);
    const QString b = bench::generatedXlsx(QStringLiteral("compare-1m-b.xlsx"), 100000, 10, 10);
    const QString squareA = bench::generatedXlsx(QStringLiteral("compare-1k-a.xlsx"), 1000, 1000);
    const QString squareB = bench::generatedXlsx(QStringLiteral("compare-1k-b.xlsx"), 1000, 1000, 10);

    measure("whole workbook, 100,000 x 10 cells each", program, {a, b});
    measure("rows keyed by column A, 100,000 x 10 cells each", program,
            {a, b, "--mode", "rows", "--sheet1", "1", "--identifying", "A"});
    measure("rows keyed by column F (every record differs), 100,000 x 10 cells each", program,
            {a, b, "--mode", "rows", "--sheet1", "1", "--identifying", "F"});
    measure("columns, every row compared, 1,000 x 1,000 cells each", program,
            {squareA, squareB, "--mode", "columns", "--sheet1", "1"});
    measure("columns keyed by every row (split drawing), 1,000 x 1,000 cells each", program,
            {squareA, squareB, "--mode", "columns", "--sheet1", "1", "--identifying", "1-1000"});
    return 0;
}
