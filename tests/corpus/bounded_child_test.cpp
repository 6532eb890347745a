// Child processes run within bounds: how each can end, what they print, and
// that nothing they start outlives them.
#include "corpus/bounded_child.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>

namespace duolex::corpus {
namespace {

// Runs the script through /bin/sh -c, with the remaining command members left empty.
ChildCommand shell(const QString& script)
{
    return {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, {}, {}};
}

// Whether the process is still running (a zombie waiting to be reaped is not).
bool running(const QString& pid)
{
    // The state letter follows the command name in parentheses. That name may itself contain ')',
    // so the last one is searched for. The state sits two characters past it, after a space. A
    // missing stat file means the process is already reaped, and counts as not running.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) != "Z";
}

// Standard output and standard error come back separately. A child that ran at all reports a
// nonzero peak memory.
TEST(BoundedChild, ReportsHowEachChildEndedWithWhatItPrinted)
{
    const ChildBounds bounds;
    const ChildOutcome exited = runBounded(shell(QStringLiteral("echo out; echo err >&2; exit 3")), bounds);
    EXPECT_EQ(exited.ending, ChildEnding::Exited);
    EXPECT_EQ(exited.exitCode, 3);
    EXPECT_EQ(exited.out, "out\n");
    EXPECT_EQ(exited.err, "err\n");
    EXPECT_GT(exited.peakKilobytes, 0);
    EXPECT_EQ(describeEnding(exited, bounds), QStringLiteral("exited 3"));

    // The shell sends SIGSEGV to itself, so the ending is a signal rather than an exit code.
    const ChildOutcome crashed = runBounded(shell(QStringLiteral("kill -SEGV $$")), bounds);
    EXPECT_EQ(crashed.ending, ChildEnding::Signalled);
    EXPECT_EQ(crashed.signal, SIGSEGV);
    EXPECT_TRUE(describeEnding(crashed, bounds).startsWith(QStringLiteral("killed by signal 11")));

    // A program that cannot be started still yields an outcome, with its path named in the error
    // text.
    const ChildOutcome missing = runBounded({QStringLiteral("/nonexistent/program"), {}, {}, {}}, bounds);
    EXPECT_EQ(missing.ending, ChildEnding::NotStarted);
    EXPECT_TRUE(missing.err.contains("/nonexistent/program"));

    // Input is empty, the environment is passed on with the extra entries.
    qputenv("DUOLEX_BOUNDED_KEPT", "kept");
    // cat ends at once only if the child's input is empty and closed; any other input would make
    // it block or print.
    ChildCommand environment = shell(QStringLiteral("cat; echo \"$DUOLEX_BOUNDED_KEPT $DUOLEX_BOUNDED_ADDED\""));
    environment.environment = {QStringLiteral("DUOLEX_BOUNDED_ADDED=added")};
    EXPECT_EQ(runBounded(environment, bounds).out, "kept added\n");

    // Output too large for a pipe is neither lost nor blocking; or it goes to a file.
    const ChildOutcome large = runBounded(shell(QStringLiteral("head -c 3000000 /dev/zero")), bounds);
    // Three million bytes exceed a pipe's buffer, so the run must read while the child writes, or
    // both would wait forever.
    EXPECT_EQ(large.out.size(), 3000000);
    QTemporaryDir folder;
    ChildCommand toFile = shell(QStringLiteral("head -c 300000 /dev/zero"));
    // With an output file set, standard output goes there and the captured output stays empty.
    toFile.outputFile = QDir(folder.path()).filePath(QStringLiteral("out"));
    EXPECT_TRUE(runBounded(toFile, bounds).out.isEmpty());
    EXPECT_EQ(QFile(toFile.outputFile).size(), 300000);
}

TEST(BoundedChild, EndsAChildThatOutrunsItsTimeWithAllItStarted)
{
    ChildBounds bounds;
    bounds.seconds = 1;
    // The shell starts sleep in the background, prints its pid and waits on it. After one second
    // the run must end both the shell and that grandchild.
    const ChildOutcome hung = runBounded(shell(QStringLiteral("sleep 120 & echo $!; wait")), bounds);
    EXPECT_EQ(hung.ending, ChildEnding::TimedOut);
    EXPECT_EQ(describeEnding(hung, bounds), QStringLiteral("still running after 1 s"));
    const QString grandchild = QString::fromLatin1(hung.out).trimmed();
    ASSERT_FALSE(grandchild.isEmpty());
    // The kill is sent before the run returns; it lands at once, or very soon.
    for (int i = 0; i < 500 && running(grandchild); ++i)
        QThread::msleep(10);
    // The loop above allows about five seconds, 500 tries of 10 ms, for the kill to land.
    EXPECT_FALSE(running(grandchild));
}

TEST(BoundedChild, RunsSeveralAtOnceAndHandsEachOutcomeToItsIndex)
{
    std::vector<ChildCommand> commands;
    for (int i = 0; i < 7; ++i)
        commands.push_back(shell(QStringLiteral("echo %1; exit %1").arg(i)));
    // Seven commands exit with their own index; the eighth, at index 7, cannot start.
    commands.push_back({QStringLiteral("/nonexistent/program"), {}, {}, {}});
    std::vector<int> seen(commands.size(), 0);
    runBounded(commands, ChildBounds{}, 3, [&](std::size_t index, ChildOutcome outcome) {
        ASSERT_LT(index, seen.size());
        ++seen[index];
        if (index < 7) {
            EXPECT_EQ(outcome.exitCode, int(index));
            EXPECT_EQ(outcome.out, QByteArray::number(qulonglong(index)) + '\n');
        } else {
            EXPECT_EQ(outcome.ending, ChildEnding::NotStarted);
        }
    });
    // Each index must reach the callback exactly once, none skipped or repeated.
    EXPECT_EQ(seen, std::vector<int>(commands.size(), 1));
}

TEST(BoundedChild, RefusesAChildMoreMemoryThanItsBound)
{
    // Under the sanitizer, even the small child could not run within the 256 MiB bound.
    if (test::kAddressSanitized)
        GTEST_SKIP() << "the sanitizer's own reservations exceed any address-space bound";
    ChildBounds bounds;
    bounds.addressSpaceBytes = 256LL << 20;
    const ChildCommand big{QStringLiteral(DUOLEX_ALLOCATING_CHILD), {QStringLiteral("512")}, {}, {}};
    // 512 MiB cannot be mapped under a 256 MiB address-space bound, so malloc fails and the child
    // prints "refused" with exit code 3.
    const ChildOutcome refused = runBounded(big, bounds);
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_EQ(refused.out, "refused\n");
    const ChildOutcome allowed =
        runBounded({QStringLiteral(DUOLEX_ALLOCATING_CHILD), {QStringLiteral("64")}, {}, {}}, bounds);
    EXPECT_EQ(allowed.out, "allocated\n");
    // The child touches every 4096-byte page, so 64 MiB must appear as at least 65536 kilobytes of
    // peak use.
    EXPECT_GE(allowed.peakKilobytes, 64 * 1024);
    // A bound of zero lifts the limit, so the same 512 MiB request now succeeds.
    bounds.addressSpaceBytes = 0;
    EXPECT_EQ(runBounded(big, bounds).out, "allocated\n");
}

} // namespace
} // namespace duolex::corpus
