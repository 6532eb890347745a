// Opens one workbook as the program does and prints what that cost: time,
// cells held, peak memory, or the message it was refused with. One file per
// run, so that the peak memory is that file's own.
//   build/bench/open_benchmark FILE
#include "bench_support.h"
#include "common/failure.h"
#include "workbook/workbook_loader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: open_benchmark FILE\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    std::uint64_t cells = 0;
    QString outcome = QStringLiteral("opened");
    const double seconds = duolex::bench::secondsOf([&] {
        try {
            const auto workbook = duolex::loadWorkbook(path);
            cells = workbook->cellCount();
        } catch (const std::exception& failure) { // Failure, or OutOfMemory naming the file
            outcome = duolex::describeException(failure);
        }
    });
    std::printf("%s (%.1f MB): %.2f s, %llu cells, peak memory %.0f MB: %s\n", qPrintable(QFileInfo(path).fileName()),
                QFileInfo(path).size() / 1048576.0, seconds, static_cast<unsigned long long>(cells),
                duolex::bench::peakMemoryMb(), qPrintable(outcome));
    return 0;
}
