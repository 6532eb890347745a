// Reading figures: a generated 1,000,000-cell xlsx and ods (100,000 rows by
// 10 columns, a third texts) and a 960,000-cell xls opened through the
// spreadsheet application, and the comparison text of every cell produced;
// beside each, what unpacking the parts that hold its cells and parsing them
// with expat without handlers cost, the floor any reader stands on.
//   build/bench/reader_benchmark [xlsx|xls|ods]
//   build/bench/reader_benchmark encrypted FILE PASSWORD: FILE (the generated
//     xlsx encrypted, e.g. by tests/fixtures' tools) opened with its password
//     (key derivation included), next to the generated xlsx itself.
#include "bench_support.h"
#include "engine/cell_text.h"
#include "spreadsheet/spreadsheet_app.h"
#include "workbook/workbook_loader.h"

#include <QCoreApplication>
#include <cstdio>
#include <optional>

using namespace duolex;

// Opens the workbook through the spreadsheet application and produces the
// comparison text of every cell; prints the seconds of each step.
double openAndReadAll(const char* label, const QString& path, int rows, int columns,
                      const std::optional<QString>& password = std::nullopt)
{
    auto app = SpreadsheetApp::create();
    std::shared_ptr<Workbook> book;
    const double open = bench::secondsOf([&] {
        book = app->Workbooks().Open(path, loadWorkbook(path, [&](const PasswordRequest&) { return password; }));
    });
    qsizetype characters = 0;
    const CellTextFormat format{QLocale()};
    const double texts = bench::secondsOf([&] {
        const Sheet sheet = book->Sheets()(1);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= columns; ++c)
                characters += CompareCellText(sheet.Cells(r, c), format).size();
    });
    std::printf("%s, %d cells: open %.3f s, comparison texts %.3f s, total %.3f s (%lld characters)\n", label,
                rows * columns, open, texts, open + texts, static_cast<long long>(characters));
    app->Quit();
    return open;
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    if (only == QLatin1String("encrypted") && argc > 3) {
        const QString path = bench::generatedXlsx(QStringLiteral("reader-1m.xlsx"), 100000, 10);
        openAndReadAll("xlsx", path, 100000, 10);
        openAndReadAll("the same encrypted", QString::fromLocal8Bit(argv[2]), 100000, 10,
                       QString::fromLocal8Bit(argv[3]));
        std::printf("peak memory %.0f MB\n", bench::peakMemoryMb());
        return 0;
    }
    const auto floorOf = [](const QString& path, double open) {
        const double plain = bench::unpackAndParseSeconds({path});
        std::printf("  unpacking its cells' parts and parsing them with expat without handlers: %.3f s (opening is "
                    "%.1fx that)\n",
                    plain, open / plain);
    };
    if (only.isEmpty() || only == QLatin1String("xlsx")) {
        const QString path = bench::generatedXlsx(QStringLiteral("reader-1m.xlsx"), 100000, 10);
        floorOf(path, openAndReadAll("xlsx", path, 100000, 10));
    }
    if (only.isEmpty() || only == QLatin1String("xls")) {
        const QString path = bench::generatedXls(QStringLiteral("reader-1m.xls"), 60000, 16);
        floorOf(path, openAndReadAll("xls", path, 60000, 16));
    }
    if (only.isEmpty() || only == QLatin1String("ods")) {
        const QString path = bench::generatedOds(QStringLiteral("reader-1m.ods"), 100000, 10);
        floorOf(path, openAndReadAll("ods", path, 100000, 10));
    }
    std::printf("peak memory %.0f MB\n", bench::peakMemoryMb());
    return 0;
}
