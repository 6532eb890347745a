// Comparison figures: duolex-diff on two generated 1,000,000-cell xlsx
// workbooks (100,000 rows by 10 columns, one cell in ten differing), both
// documents written. Prints the wall time and peak memory of the whole run,
// and the tool's own split into reading, comparing and writing.
#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace duolex;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString file1 = bench::generatedXlsx(QStringLiteral("compare-1m-a.xlsx"), 100000, 10);
    const QString file2 = bench::generatedXlsx(QStringLiteral("compare-1m-b.xlsx"), 100000, 10, 10);
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/duolex-diff"));

    QTemporaryDir output;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {file1, file2, QStringLiteral("-o"), output.path(), QStringLiteral("--timings")});
    process.waitForFinished(-1);
    const double wall = clock.nsecsElapsed() / 1e9;
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("duolex-diff, two workbooks of 1,000,000 cells: %.3f s wall, peak memory %.0f MB, exit status %d\n",
                wall, usage.ru_maxrss / 1024.0, process.exitCode());
    const auto size = [&](const char* name) { return QFileInfo(QDir(output.path()).filePath(QLatin1String(name))).size() / 1e6; };
    std::printf("documents: report.htm %.1f MB, visualized.htm %.1f MB\n", size("report.htm"), size("visualized.htm"));
    return 0;
}
