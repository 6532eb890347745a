// Every public workbook of ../shared/real-workbooks beside the source tree
// (when it is there) opens, or is refused with a message naming it, within
// 30 s and 1.5 GB, and equals itself. Each runs through duolex-diff in a child
// process of its own, two at a time, so that a crash or a hang is reported
// against the file and stops nothing.
#include "corpus/bounded_child.h"
#include "support/test_support.h"
#include "corpus/self_comparison.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>

namespace duolex::corpus {
namespace {

// A sanitized build runs several times slower: there the bound on time only
// catches hangs, the one on memory stands as it is.
constexpr int kSeconds = test::kAddressSanitized ? 120 : 30;
constexpr long long kMemoryMegabytes = 1536;
constexpr int kAtOnce = 2;

TEST(RealWorkbooks, EachOpensOrIsRefusedByNameWithinBoundsAndEqualsItself)
{
    const QDir folder(QStringLiteral(DUOLEX_SOURCE_DIR "/../shared/real-workbooks/files"));
    if (!folder.exists())
        GTEST_SKIP() << "no real workbooks at " << qPrintable(folder.absolutePath());
    QStringList names = folder.entryList(QDir::Files, QDir::Name);
    names.removeAll(QStringLiteral("MANIFEST.tsv"));
    ASSERT_FALSE(names.isEmpty());

    ChildBounds bounds;
    bounds.seconds = kSeconds;
    bounds.addressSpaceBytes = kMemoryMegabytes << 20;
    QStringList environment;
    if (test::kAddressSanitized) {
        // The sanitizer reserves far more address space than it uses: its own
        // resident-memory bound stands in for the address-space one.
        bounds.addressSpaceBytes = 0;
        const QByteArray options = qgetenv("ASAN_OPTIONS");
        environment << QStringLiteral("ASAN_OPTIONS=%1%2hard_rss_limit_mb=%3")
                           .arg(QString::fromLocal8Bit(options), options.isEmpty() ? QString() : QStringLiteral(":"))
                           .arg(kMemoryMegabytes);
    }

    QTemporaryDir documents;
    ASSERT_TRUE(documents.isValid());
    std::vector<ChildCommand> commands;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString output = QDir(documents.path()).filePath(QString::number(i));
        QDir().mkpath(output);
        ChildCommand command =
            selfComparisonCommand(QStringLiteral(DUOLEX_DIFF_PROGRAM), folder.absoluteFilePath(names[i]), output);
        command.environment = environment;
        commands.push_back(std::move(command));
    }

    QStringList failures;
    int opened = 0;
    int refused = 0;
    runBounded(commands, bounds, kAtOnce, [&](std::size_t index, ChildOutcome outcome) {
        const SelfComparison result = judgeSelfComparison(outcome, folder.absoluteFilePath(names[index]), bounds);
        QDir(QDir(documents.path()).filePath(QString::number(index))).removeRecursively();
        opened += result.verdict == Verdict::Equal;
        refused += result.verdict == Verdict::Refused;
        if (!isSound(result.verdict))
            failures << QStringLiteral("%1: %2: %3").arg(names[index], verdictName(result.verdict), result.message);
    });
    failures.sort();
    std::printf("%lld workbooks: %d opened, %d refused by name, %lld failed\n", qlonglong(names.size()), opened,
                refused, qlonglong(failures.size()));
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " of " << names.size() << " workbooks failed:\n"
                                    << failures.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace duolex::corpus
