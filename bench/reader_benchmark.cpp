// Reading figures: a generated 1,000,000-cell xlsx (100,000 rows by 10
// columns, a third texts) opened through the spreadsheet application, and the
// comparison text of every cell produced; beside it, what plain decompression
// and XML parsing of the same parts cost, the floor any reader stands on.
//   reader_benchmark [xlsx|xls]
//   reader_benchmark encrypted FILE PASSWORD: FILE (the generated xlsx
//     encrypted, e.g. by tests/fixtures' tools) opened with its password
//     (key derivation included), next to the generated xlsx itself.
#include "bench_support.h"
#include "engine/cell_text.h"
#include "spreadsheet/spreadsheet_app.h"
#include "workbook/workbook_loader.h"

#include <QCoreApplication>
#include <cstdio>
#include <optional>
#include <expat.h>
#include <zip.h>

using namespace duolex;

namespace {

// Inflates each part and runs expat over it without any handler.
double plainParseSeconds(const QString& path)
{
    return bench::secondsOf([&] {
        int error = 0;
        zip_t* archive = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
        for (const char* part : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
            zip_file_t* file = zip_fopen(archive, part, 0);
            XML_Parser parser = XML_ParserCreate(nullptr);
            for (;;) {
                void* buffer = XML_GetBuffer(parser, 256 * 1024);
                const zip_int64_t count = zip_fread(file, buffer, 256 * 1024);
                XML_ParseBuffer(parser, int(count), count == 0);
                if (count <= 0)
                    break;
            }
            XML_ParserFree(parser);
            zip_fclose(file);
        }
        zip_discard(archive);
    });
}

} // namespace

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
    const double texts = bench::secondsOf([&] {
        const Sheet sheet = book->Sheets()(1);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= columns; ++c)
                characters += CompareCellText(sheet.Cells(r, c)).size();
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
    if (only.isEmpty() || only == QLatin1String("xlsx")) {
        const QString path = bench::generatedXlsx(QStringLiteral("reader-1m.xlsx"), 100000, 10);
        const double plain = plainParseSeconds(path);
        const double open = openAndReadAll("xlsx", path, 100000, 10);
        std::printf("  plain decompression and XML parsing of the same parts: %.3f s (opening is %.1fx that)\n",
                    plain, open / plain);
    }
    if (only.isEmpty() || only == QLatin1String("xls")) {
        const QString path = bench::generatedXls(QStringLiteral("reader-1m.xls"), 60000, 16);
        openAndReadAll("xls", path, 60000, 16);
    }
    std::printf("peak memory %.0f MB\n", bench::peakMemoryMb());
    return 0;
}
