// The fuzzers' committed corpus, replayed through the readers in every test
// run: inputs that once reached new code paths must still end in a value or
// a Failure, never a crash (and, in the sanitized run, never a bad access).
#include "common/failure.h"
#include "workbook/csv/csv_reader.h"
#include "workbook/workbook_data.h"
#include "workbook/xls/xls_reader.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace duolex {
namespace {

template <typename Read>
int replay(const char* harness, Read&& read)
{
    const QDir folder(QStringLiteral(DUOLEX_FUZZ_CORPUS_DIR "/") + QLatin1String(harness));
    int inputs = 0;
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        try {
            WorkbookData workbook;
            read(bytes, workbook);
        } catch (const Failure&) {
        }
        ++inputs;
    }
    return inputs;
}

TEST(FuzzCorpus, CsvAndBiffInputsEndInAValueOrAFailure)
{
    EXPECT_GT(replay("csv", [](const QByteArray& bytes, WorkbookData& workbook) {
                  readCsv(bytes, QStringLiteral("Sheet"), workbook);
              }),
              10);
    // Compound documents go through the loader in the fuzzer; the raw
    // Workbook streams, most of the corpus, straight to the record reader.
    EXPECT_GT(replay("xls", [](const QByteArray& bytes, WorkbookData& workbook) {
                  if (!bytes.startsWith("\xD0\xCF\x11\xE0"))
                      readXls(bytes, QStringLiteral("Book"), workbook);
              }),
              10);
}

} // namespace
} // namespace duolex
