// The fuzzers' committed corpus, replayed through the harnesses themselves in
// every test run: inputs that once reached new code paths must still end in a
// value or a Failure, never a crash (and, in the sanitized run, never a bad
// access or a leak).
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace duolex {
namespace {

// The harnesses' own entry points, compiled into the tests under these names.
extern "C" int replayCsvInput(const std::uint8_t* data, std::size_t size);
extern "C" int replayXlsInput(const std::uint8_t* data, std::size_t size);
extern "C" int replayXlsxInput(const std::uint8_t* data, std::size_t size);
extern "C" int replayOdsInput(const std::uint8_t* data, std::size_t size);
extern "C" int replayAddressInput(const std::uint8_t* data, std::size_t size);

// Runs every input of a corpus through its harness; returns how many there were.
int replayHarness(const char* harness, int (*run)(const std::uint8_t*, std::size_t))
{
    const QDir folder(QStringLiteral(DUOLEX_FUZZ_CORPUS_DIR "/") + QLatin1String(harness));
    int inputs = 0;
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        run(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
        ++inputs;
    }
    return inputs;
}

TEST(FuzzCorpus, EveryHarnessInputEndsInAValueOrAFailure)
{
    // As in the fuzzer, no input may start LibreOffice.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "");
    EXPECT_GT(replayHarness("csv", replayCsvInput), 10);
    EXPECT_GT(replayHarness("xls", replayXlsInput), 10);
    EXPECT_GT(replayHarness("xlsx", replayXlsxInput), 10);
    EXPECT_GT(replayHarness("ods", replayOdsInput), 10);
    EXPECT_GT(replayHarness("address", replayAddressInput), 10);
    qputenv("PATH", path);
}

} // namespace
} // namespace duolex
