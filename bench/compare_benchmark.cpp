// Comparison figures: duolex-diff on generated workbooks, both documents
// written, each run in a process of its own. Prints each run's wall time and
// peak memory, with the tool's own split into reading, comparing and writing,
// and beside the reading the floor any reader stands on, measured in the same
// run: unpacking the parts that hold the cells and parsing them with expat
// without any handler, both workbooks at once, each on a thread of its own.
//   whole workbook: two 1,000,000-cell workbooks (100,000 rows by 10 columns,
//                   one cell in ten differing, a third of the cells texts) as
//                   xlsx and as ods, and as xls in two sheets of 50,000 rows
//                   (the format holds 65,536 rows)
//   rows keyed:     the xlsx pair, identifying column A (every record agrees),
//                   and identifying column F (every record differs)
//   columns:        two 1,000 by 1,000 workbooks, every row compared, and every
//                   row identifying (the split drawing)
//   aligned:        100,000 x 10 cells with one row in a hundred inserted or
//                   deleted (and one cell in ten edited), unaligned and with
//                   --align rows, by content and by key; then the hard cases
//                   for the alignment: every row different, every row equal,
//                   and 20,000 equal rows with 200 others inserted among them
//   rules:          the xlsx pair without rules and with each of them, and all
//                   together (also aligned); with rules a run should cost at
//                   most 1.2 times as much
//   xlsx:           the workbook of the differences (--format xlsx) beside the
//                   two documents, on the 1,000,000-cell pair, the records
//                   that all differ and the formulas
// With "aligned" it runs only the aligned cases, with "formulas", "rules" or
// "xlsx" only those. --runs N repeats each case N
// times and adds the best and the spread. Given two workbooks (and
// duolex-diff's options), it measures that one run:
//   build/bench/compare_benchmark [--runs N] FILE1 FILE2 [--mode rows --end 1048576 ...]
#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

using namespace duolex;

namespace {

struct Run {
    double wall = 0;
    double cpu = 0; // user and system time of the tool's process
    double peakMb = 0;
    int status = -1;
    bool timed = false; // the tool printed its split
    double reading = 0;
    double comparing = 0;
    double writing = 0;
    double floor = 0;
    double reportMb = 0;
    double drawingMb = 0;
    double workbookMb = 0;
};

// Runs duolex-diff with `arguments`; its summary line reaches the terminal,
// its timings are read from what it writes to its error output.
Run runOnce(const QString& program, const QStringList& arguments)
{
    QTemporaryDir output;
    const QString errors = QDir(output.path()).filePath(QStringLiteral("stderr.txt"));
    QStringList all = arguments;
    // The workbook of the differences alone, or the two documents.
    const QString workbook = QDir(output.path()).filePath(QStringLiteral("differences.xlsx"));
    if (arguments.contains(QStringLiteral("xlsx")))
        all << QStringLiteral("--output-file") << workbook << QStringLiteral("--timings");
    else
        all << QStringLiteral("-o") << output.path() << QStringLiteral("--timings");
    std::vector<QByteArray> storage{program.toLocal8Bit()};
    for (const QString& argument : all)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray errorsPath = QFile::encodeName(errors);
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Run run;
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    pid_t child = 0;
    const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        std::printf("  cannot start %s\n", argv[0]);
        return run;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.wall = clock.nsecsElapsed() / 1e9;
    run.peakMb = usage.ru_maxrss / 1024.0;
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + time.tv_usec / 1e6; };
    run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto size = [&](const char* name) {
        return QFileInfo(QDir(output.path()).filePath(QLatin1String(name))).size() / 1e6;
    };
    run.reportMb = size("report.htm");
    run.drawingMb = size("visualized.htm");
    run.workbookMb = size("differences.xlsx");
    QFile file(errors);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (std::sscanf(line.constData(), "reading %lf s, comparing %lf s, writing %lf s", &run.reading,
                            &run.comparing, &run.writing) == 3)
                run.timed = true;
            else if (!line.isEmpty())
                std::printf("  %s\n", line.constData());
        }
    }
    return run;
}

struct Spread {
    double best;
    double worst;
};

template <typename Field>
Spread spreadOf(const std::vector<Run>& runs, Field field)
{
    Spread spread{1e300, 0};
    for (const Run& run : runs) {
        spread.best = std::min(spread.best, field(run));
        spread.worst = std::max(spread.worst, field(run));
    }
    return spread;
}

// Runs one case `runs` times, the floor of its two workbooks before each.
void measure(const char* title, const QString& program, const QStringList& arguments, int runs = 1)
{
    std::printf("%s\n", title);
    const QStringList workbooks = arguments.mid(0, 2);
    std::vector<Run> done;
    for (int i = 0; i < runs; ++i) {
        const double floor = bench::unpackAndParseSeconds(workbooks);
        std::printf("  ");
        Run run = runOnce(program, arguments);
        run.floor = floor;
        std::printf("  %.3f s wall, %.3f s CPU, peak memory %.0f MB, exit status %d; ", run.wall, run.cpu, run.peakMb, run.status);
        if (run.timed)
            std::printf("reading %.3f s (floor %.3f s, %.2fx), comparing %.3f s, writing %.3f s; ", run.reading,
                        run.floor, run.reading / run.floor, run.comparing, run.writing);
        if (run.workbookMb > 0)
            std::printf("differences.xlsx %.1f MB\n", run.workbookMb);
        else
            std::printf("report.htm %.1f MB, visualized.htm %.1f MB\n", run.reportMb, run.drawingMb);
        done.push_back(run);
    }
    if (runs > 1) {
        const Spread wall = spreadOf(done, [](const Run& run) { return run.wall; });
        const Spread cpu = spreadOf(done, [](const Run& run) { return run.cpu; });
        const Spread reading = spreadOf(done, [](const Run& run) { return run.reading; });
        const Spread floor = spreadOf(done, [](const Run& run) { return run.floor; });
        const Spread peak = spreadOf(done, [](const Run& run) { return run.peakMb; });
        std::printf("  best of %d: %.3f s CPU (up to %.3f), %.3f s wall (up to %.3f), reading %.3f s (up to %.3f), floor %.3f s (up to %.3f): "
                    "reading %.2fx the floor; peak memory %.0f to %.0f MB\n",
                    runs, cpu.best, cpu.worst, wall.best, wall.worst, reading.best, reading.worst, floor.best, floor.worst,
                    reading.best / floor.best, peak.best, peak.worst);
    }
    std::printf("\n");
}

void measureUnaligned(const QString& program, const QString& a, int runs);
void measureAligned(const QString& program, const QString& a, int runs);
void measureFormulas(const QString& program, int runs);
void measureRules(const QString& program, const QString& a, int runs);
void measureWorkbook(const QString& program, const QString& a, int runs);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/duolex-diff"));
    QStringList given = QCoreApplication::arguments().mid(1);
    int runs = 1;
    if (const qsizetype at = given.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < given.size()) {
        runs = std::max(1, given[at + 1].toInt());
        given.remove(at, 2);
    }
    if (given.size() >= 2) {
        QStringList shown = given;
        shown[0] = QFileInfo(given[0]).fileName();
        shown[1] = QFileInfo(given[1]).fileName();
        measure(qPrintable(shown.join(QLatin1Char(' '))), program, given, runs);
        return 0;
    }
    if (given == QStringList{QStringLiteral("formulas")}) {
        measureFormulas(program, runs);
        return 0;
    }
    const QString a = bench::generatedXlsx(QStringLiteral("compare-1m-a.xlsx"), 100000, 10);
    if (given == QStringList{QStringLiteral("rules")}) {
        measureRules(program, a, runs);
        return 0;
    }
    if (given == QStringList{QStringLiteral("xlsx")}) {
        measureWorkbook(program, a, runs);
        return 0;
    }
    if (given != QStringList{QStringLiteral("aligned")})
        measureUnaligned(program, a, runs);
    measureAligned(program, a, runs);
    if (given.isEmpty()) {
        measureFormulas(program, runs);
        measureRules(program, a, runs);
    }
    return 0;
}

namespace {

void measureUnaligned(const QString& program, const QString& a, int runs)
{
    const QString b = bench::generatedXlsx(QStringLiteral("compare-1m-b.xlsx"), 100000, 10, 10);
    const QString xlsA = bench::generatedXls(QStringLiteral("compare-1m-a.xls"), 50000, 10, 0, 2);
    const QString xlsB = bench::generatedXls(QStringLiteral("compare-1m-b.xls"), 50000, 10, 10, 2);
    const QString odsA = bench::generatedOds(QStringLiteral("compare-1m-a.ods"), 100000, 10);
    const QString odsB = bench::generatedOds(QStringLiteral("compare-1m-b.ods"), 100000, 10, 10);
    const QString squareA = bench::generatedXlsx(QStringLiteral("compare-1k-a.xlsx"), 1000, 1000);
    const QString squareB = bench::generatedXlsx(QStringLiteral("compare-1k-b.xlsx"), 1000, 1000, 10);

    measure("whole workbook, 100,000 x 10 cells each (xlsx)", program, {a, b}, runs);
    measure("whole workbook, 2 sheets of 50,000 x 10 cells each (xls)", program, {xlsA, xlsB}, runs);
    measure("whole workbook, 100,000 x 10 cells each (ods)", program, {odsA, odsB}, runs);
    measure("rows keyed by column A, 100,000 x 10 cells each", program,
            {a, b, "--mode", "rows", "--sheet1", "1", "--identifying", "A"}, runs);
    measure("rows keyed by column F (every record differs), 100,000 x 10 cells each", program,
            {a, b, "--mode", "rows", "--sheet1", "1", "--identifying", "F"}, runs);
    measure("columns, every row compared, 1,000 x 1,000 cells each", program,
            {squareA, squareB, "--mode", "columns", "--sheet1", "1"}, runs);
    measure("columns keyed by every row (split drawing), 1,000 x 1,000 cells each", program,
            {squareA, squareB, "--mode", "columns", "--sheet1", "1", "--identifying", "1-1000"}, runs);
}

void measureAligned(const QString& program, const QString& a, int runs)
{
    // Nothing moved, one cell in ten edited: aligning finds no line to move
    // and should cost little beyond comparing by position.
    const QString b = bench::generatedXlsx(QStringLiteral("compare-1m-b.xlsx"), 100000, 10, 10);
    measure("whole workbook, nothing moved and one cell in ten edited, by position", program, {a, b}, runs);
    measure("whole workbook, nothing moved and one cell in ten edited, --align rows", program,
            {a, b, "--align", "rows"}, runs);
    measure("whole workbook, nothing moved and one cell in ten edited, --align both", program,
            {a, b, "--align", "both"}, runs);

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
    measure("whole workbook, 1% of the rows inserted or deleted, by position", program, {a, shiftedB}, runs);
    measure("whole workbook, 1% of the rows inserted or deleted, --align rows", program,
            {a, shiftedB, "--align", "rows"}, runs);
    measure("whole workbook, 1% of the rows inserted or deleted, --align both", program,
            {a, shiftedB, "--align", "both"}, runs);
    measure("whole workbook, 1% of the rows inserted or deleted and one cell in ten edited, by position", program,
            {a, editedB}, runs);
    measure("whole workbook, 1% of the rows inserted or deleted and one cell in ten edited, --align rows", program,
            {a, editedB, "--align", "rows"}, runs);
    measure("rows keyed by column A, 1% of the rows inserted or deleted, --align rows", program,
            {a, shiftedB, "--mode", "rows", "--sheet1", "1", "--identifying", "A", "--align", "rows"}, runs);

    std::vector<long long> others(100000);
    for (long long r = 0; r < 100000; ++r)
        others[std::size_t(r)] = 2000000 + r;
    const QString otherB = bench::generatedRowsXlsx(QStringLiteral("compare-1m-others.xlsx"), others, 10);
    measure("adversarial: every row different, by position", program, {a, otherB}, runs);
    measure("adversarial: every row different, --align rows", program, {a, otherB, "--align", "rows"}, runs);
    measure("adversarial: every row equal, by position", program, {a, a}, runs);
    measure("adversarial: every row equal, --align rows", program, {a, a, "--align", "rows"}, runs);
    measure("adversarial: every row equal, --align both", program, {a, a, "--align", "both"}, runs);
    std::vector<long long> same(20000, 1), sameWithOthers;
    for (long long r = 0; r < 20000; ++r) {
        sameWithOthers.push_back(1);
        if (r % 100 == 50)
            sameWithOthers.push_back(3000000 + r);
    }
    const QString sameA = bench::generatedRowsXlsx(QStringLiteral("compare-duplicates-a.xlsx"), same, 10);
    const QString sameB = bench::generatedRowsXlsx(QStringLiteral("compare-duplicates-b.xlsx"), sameWithOthers, 10);
    measure("adversarial: 20,000 equal rows, 200 others inserted, --align rows", program,
            {sameA, sameB, "--align", "rows"}, runs);
}

// A formula in every cell, filled down as Excel fills one (a shared formula
// per column); one value in ten edited and one formula in a hundred written
// differently. Comparing the formulas too should cost at most half as much
// again as comparing the values alone.
void measureFormulas(const QString& program, int runs)
{
    const QString a = bench::generatedFormulaXlsx(QStringLiteral("compare-formulas-a.xlsx"), 100000, 10);
    const QString b = bench::generatedFormulaXlsx(QStringLiteral("compare-formulas-b.xlsx"), 100000, 10, 10, 100);
    measure("formulas in every cell, 100,000 x 10 cells each, values only", program, {a, b}, runs);
    measure("formulas in every cell, 100,000 x 10 cells each, --formulas", program, {a, b, "--formulas"}, runs);
    measure("formulas in every cell, 100,000 x 10 cells each, --formulas --align rows", program,
            {a, b, "--formulas", "--align", "rows"}, runs);
}

// The comparison rules on the 1,000,000-cell pair: every number compared
// within the tolerances, every text folded, columns and rows left out. With
// rules given a run should cost at most 1.2 times as much as without.
void measureRules(const QString& program, const QString& a, int runs)
{
    const QString b = bench::generatedXlsx(QStringLiteral("compare-1m-b.xlsx"), 100000, 10, 10);
    measure("rules: none, 100,000 x 10 cells each", program, {a, b}, runs);
    measure("rules: --tolerance 1e-9 --relative-tolerance 1e-12", program,
            {a, b, "--tolerance", "1e-9", "--relative-tolerance", "1e-12"}, runs);
    measure("rules: --ignore-case --ignore-blanks", program, {a, b, "--ignore-case", "--ignore-blanks"}, runs);
    measure("rules: all of them, --skip-columns J --skip-rows 1", program,
            {a, b, "--tolerance", "1e-9", "--relative-tolerance", "1e-12", "--ignore-case", "--ignore-blanks",
             "--skip-columns", "J", "--skip-rows", "1"},
            runs);
    measure("rules: none, --align rows", program, {a, b, "--align", "rows"}, runs);
    measure("rules: all of them, --align rows", program,
            {a, b, "--align", "rows", "--tolerance", "1e-9", "--ignore-case", "--ignore-blanks"}, runs);
}

// The workbook of the differences against the two HTML documents of the
// same comparison: it should cost at most half as much again.
void measureWorkbook(const QString& program, const QString& a, int runs)
{
    const QString b = bench::generatedXlsx(QStringLiteral("compare-1m-b.xlsx"), 100000, 10, 10);
    const QStringList xlsx{QStringLiteral("--format"), QStringLiteral("xlsx")};
    const QStringList cases[][2] = {
        {{a, b}, {}},
        {{a, b}, {"--mode", "rows", "--sheet1", "1", "--identifying", "F"}},
    };
    const char* titles[] = {"whole workbook, 100,000 x 10 cells each, one in ten differing",
                            "rows keyed by column F (every record differs), 100,000 x 10 cells each"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QStringList arguments = cases[i][0] + cases[i][1];
        measure(qPrintable(QStringLiteral("%1: documents").arg(QLatin1String(titles[i]))), program, arguments, runs);
        measure(qPrintable(QStringLiteral("%1: workbook").arg(QLatin1String(titles[i]))), program, arguments + xlsx,
                runs);
    }
    const QString fa = bench::generatedFormulaXlsx(QStringLiteral("compare-formulas-a.xlsx"), 100000, 10);
    const QString fb = bench::generatedFormulaXlsx(QStringLiteral("compare-formulas-b.xlsx"), 100000, 10, 10, 100);
    measure("formulas in every cell, 100,000 x 10 cells each, --formulas: documents", program, {fa, fb, "--formulas"},
            runs);
    measure("formulas in every cell, 100,000 x 10 cells each, --formulas: workbook", program,
            QStringList{fa, fb, "--formulas"} + xlsx, runs);
}

} // namespace
