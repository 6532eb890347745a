// Comparison figures: duolex-diff on generated xlsx workbooks, both documents
// written, each run in a process of its own. Prints each run's wall time and
// peak memory, with the tool's own split into reading, comparing and writing.
//   whole workbook: two 1,000,000-cell workbooks (100,000 rows by 10 columns,
//                   one cell in ten differing, all in column F)
//   rows keyed:     the same pair, identifying column A (every record agrees),
//                   and identifying column F (every record differs)
//   columns:        two 1,000 by 1,000 workbooks, every row compared, and every
//                   row identifying (the split drawing)
//   aligned:        100,000 x 10 cells with one row in a hundred inserted or
//                   deleted (and one cell in ten edited), unaligned and with
//                   --align rows, by content and by key; then the hard cases
//                   for the alignment: every row different, every row equal,
//                   and 20,000 equal rows with 200 others inserted among them
// With "aligned" it runs only the aligned cases. Given two workbooks (and
// duolex-diff's options), it measures that one run:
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

void measureUnaligned(const QString& program, const QString& a);
void measureAligned(const QString& program, const QString& a);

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
    if (given != QStringList{QStringLiteral("aligned")})
        measureUnaligned(program, a);
    measureAligned(program, a);
    return 0;
}

namespace {

void measureUnaligned(const QString& program, const QString& a)
{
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
}

void measureAligned(const QString& program, const QString& a)
{
    // File 2: every 200th row deleted, and a new row inserted 100 rows after each.
    std::vector<long long> shifted;
    for (long long r = 1; r <= 100000; ++r) {
        if (r % 200 == 0)
            continue;
        shifted.push_back(r);
        if (r % 200 == 100)
            shifted.push_back(1000000 + r);
    }
    const QString shiftedB = bench::generatedRowsXlsx(QStringLiteral("compare-1m-shifted.xlsx"), shifted, 10);
    const QString editedB = bench::generatedRowsXlsx(QStringLiteral("compare-1m-shifted-edited.xlsx"), shifted, 10, 10);
    measure("whole workbook, 1% of the rows inserted or deleted, by position", program, {a, shiftedB});
    measure("whole workbook, 1% of the rows inserted or deleted, --align rows", program,
            {a, shiftedB, "--align", "rows"});
    measure("whole workbook, 1% of the rows inserted or deleted, --align both", program,
            {a, shiftedB, "--align", "both"});
    measure("whole workbook, 1% of the rows inserted or deleted and one cell in ten edited, by position", program,
            {a, editedB});
    measure("whole workbook, 1% of the rows inserted or deleted and one cell in ten edited, --align rows", program,
            {a, editedB, "--align", "rows"});
    measure("rows keyed by column A, 1% of the rows inserted or deleted, --align rows", program,
            {a, shiftedB, "--mode", "rows", "--sheet1", "1", "--identifying", "A", "--align", "rows"});

    std::vector<long long> others(100000);
    for (long long r = 0; r < 100000; ++r)
        others[std::size_t(r)] = 2000000 + r;
    const QString otherB = bench::generatedRowsXlsx(QStringLiteral("compare-1m-others.xlsx"), others, 10);
    measure("adversarial: every row different, by position", program, {a, otherB});
    measure("adversarial: every row different, --align rows", program, {a, otherB, "--align", "rows"});
    measure("adversarial: every row equal, by position", program, {a, a});
    measure("adversarial: every row equal, --align rows", program, {a, a, "--align", "rows"});
    measure("adversarial: every row equal, --align both", program, {a, a, "--align", "both"});
    std::vector<long long> same(20000, 1), sameWithOthers;
    for (long long r = 0; r < 20000; ++r) {
        sameWithOthers.push_back(1);
        if (r % 100 == 50)
            sameWithOthers.push_back(3000000 + r);
    }
    const QString sameA = bench::generatedRowsXlsx(QStringLiteral("compare-duplicates-a.xlsx"), same, 10);
    const QString sameB = bench::generatedRowsXlsx(QStringLiteral("compare-duplicates-b.xlsx"), sameWithOthers, 10);
    measure("adversarial: 20,000 equal rows, 200 others inserted, --align rows", program,
            {sameA, sameB, "--align", "rows"});
}

} // namespace
