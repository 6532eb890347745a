// duolex-diff's documents as the output folder receives them: whole pairs,
// one run's each, however many runs write at once and whatever fails.
#include "support/biff_builder.h"
#include "workbook/cell_reference.h"
#include "support/package_builder.h"
#include "cli/duolex_diff_run.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// Both GCC's macro and clang's __has_feature are checked. The memory tests below skip under
// AddressSanitizer because it reserves more address space than their limits allow.
#define DUOLEX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DUOLEX_ADDRESS_SANITIZER 1
#endif
#endif

namespace duolex {
namespace {

using Result = test::ProgramRun;

// The process is created on the heap and owned by the caller until finish() deletes it. With Qt's
// setChildProcessModifier, inChild runs in the child after fork and before exec, so a limit set
// there binds only that run.
QProcess* start(const QString& program, const QStringList& arguments, std::function<void()> inChild = {})
{
    auto* process = new QProcess;
    if (inChild)
        process->setChildProcessModifier(std::move(inChild));
    process->start(program, arguments);
    return process;
}

Result finish(QProcess* process)
{
    // Deletes the process on every return path, so each started process must be passed here
    // exactly once.
    const std::unique_ptr<QProcess> owned(process);
    // Waits up to 120 seconds.
    process->waitForFinished(120000);
    // A crash or a kill by a signal is reported as -1 rather than as an exit code.
    return {process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1,
            QString::fromUtf8(process->readAllStandardOutput()), QString::fromUtf8(process->readAllStandardError())};
}

// Starts the program and waits for it, for tests that do not need several runs at once.
Result diff(const QStringList& arguments, std::function<void()> inChild = {})
{
    return finish(start(QStringLiteral(DUOLEX_DIFF_PROGRAM), arguments, std::move(inChild)));
}

void limit(int resource, rlim_t bytes)
{
    // The soft and hard limits are both set to the same value, so the child cannot raise the soft
    // limit again.
    rlimit value{bytes, bytes};
    setrlimit(resource, &value);
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    // The "<absent>" marker makes a missing file compare unequal to any expected content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

QStringList entriesOf(const QString& folder)
{
    // Hidden entries are included, so a leftover dot-named staging file would show. The list is
    // sorted by name so it compares equal to a fixed list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A folder that holds an earlier pair of documents.
QString folderWithEarlierPair(const QTemporaryDir& dir, const QString& name)
{
    const QString folder = QDir(dir.path()).filePath(name);
    QDir().mkpath(folder);
    test::writeFile(folder, QStringLiteral("report.htm"), "earlier report");
    test::writeFile(folder, QStringLiteral("visualized.htm"), "earlier drawing");
    return folder;
}

// Comma-separated values of `rows` rows by ten columns, their first row
// marked with `mark`.
QByteArray csvRows(const QByteArray& mark, int rows)
{
    // E.g. csvRows("one", 2) gives
    // "key,value\nrow,one\nr0,1,2,3,4,5,6,7,8,9\nr1,1,2,3,4,5,6,7,8,9\n". Two results built with
    // different marks differ only in the "row" line's second cell.
    QByteArray text = "key,value\nrow," + mark + "\n";
    for (int r = 0; r < rows; ++r)
        text += "r" + QByteArray::number(r) + ",1,2,3,4,5,6,7,8,9\n";
    return text;
}

// This is what pairIn returns for a folder still holding the pair written by
// folderWithEarlierPair.
const QString kEarlierPair = QStringLiteral("earlier report|earlier drawing");
// Joins the two documents with '|'. A missing document reads as "<absent>".
QString pairIn(const QString& folder)
{
    return QString::fromUtf8(contentsOf(QDir(folder).filePath(QStringLiteral("report.htm"))) + '|'
                             + contentsOf(QDir(folder).filePath(QStringLiteral("visualized.htm"))));
}

// The run whose pair the folder holds, or -1 when the two documents are not
// one run's (or either is missing or cut short).
int runOfPair(const QString& report, const QString& drawing)
{
    // Both documents must carry the same h2 heading, which is taken to name the two compared
    // files.
    static const QRegularExpression heading(QStringLiteral("<h2>(.*)</h2>"));
    // Takes the run number n from the "/a<n>.csv\"" part of that heading.
    static const QRegularExpression file(QStringLiteral("/a(\\d+)\\.csv\""));
    const QString h1 = heading.match(report).captured(1), h2 = heading.match(drawing).captured(1);
    // A document without the closing tag counts as cut short, so the pair fails.
    if (h1.isEmpty() || h1 != h2 || !report.endsWith(QLatin1String("</html>")) ||
        !drawing.endsWith(QLatin1String("</html>")))
        return -1;
    const QString run = file.match(h1).captured(1);
    // The heading must name b<n>.csv of the same run, not another run's second file.
    if (run.isEmpty() || !h1.contains(QStringLiteral("/b%1.csv\"").arg(run)))
        return -1;
    // The run's own marks from csvRows must appear in both documents, e.g. for run 7:
    // "run-7-a</td><td>run-7-b" in the report and "run-7-a <span style='background-color:
    // yellow'>run-7-b" in the drawing.
    const QString a = QStringLiteral("run-%1-a").arg(run), b = QStringLiteral("run-%1-b").arg(run);
    if (!report.contains(a + QStringLiteral("</td><td>") + b) ||
        !drawing.contains(a + QStringLiteral(" <span style='background-color: yellow'>") + b))
        return -1;
    return run.toInt();
}

// Reads the folder's pair while holding a shared lock on the folder, as a
// program that wants a consistent pair does.
int runOfPairUnderLock(const QString& folder)
{
    // The folder is opened read-only only to carry the flock. The shared lock is held while both
    // documents are read and is released when the descriptor closes.
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::flock(descriptor, LOCK_SH);
    const QString report = QString::fromUtf8(contentsOf(QDir(folder).filePath(QStringLiteral("report.htm"))));
    const QString drawing = QString::fromUtf8(contentsOf(QDir(folder).filePath(QStringLiteral("visualized.htm"))));
    ::close(descriptor);
    return runOfPair(report, drawing);
}

TEST(ConcurrentRuns, TwentyAtOnceLeaveEachFolderAWholePairOfOneRun)
{
    QTemporaryDir dir;
    // Twenty processes at once make concurrent writes into the same folders likely.
    constexpr int kRuns = 20;
    const QDir base(dir.path());
    // Runs 0-9 share one folder, 10-14 another, 15-19 have one each.
    QStringList folders;
    // Folders 0 and 1 are shared. Folders 2 to 6 are each owned by one run.
    for (const char* name : {"shared1", "shared2", "own15", "own16", "own17", "own18", "own19"}) {
        base.mkpath(QLatin1String(name));
        folders << base.filePath(QLatin1String(name));
    }
    // E.g. run 3 writes to shared1, run 12 to shared2, and run 15 to folders[2], "own15".
    const auto folderOf = [&](int run) { return run < 10 ? folders[0] : run < 15 ? folders[1] : folders[run - 13]; };
    // A "temp" path beside the program. Its existence and modification time are recorded to prove
    // afterwards that no run created or touched it.
    const QFileInfo besideProgram(QFileInfo(QStringLiteral(DUOLEX_DIFF_PROGRAM)).dir().filePath(QStringLiteral("temp")));
    const QDateTime besideBefore = besideProgram.exists() ? besideProgram.lastModified() : QDateTime();

    std::vector<QProcess*> processes;
    for (int run = 0; run < kRuns; ++run) {
        // Each run has its own pair of 400-row inputs whose marks name the run, so runOfPair can
        // tell which run wrote a document.
        const QString a = test::writeFile(dir.path(), QStringLiteral("a%1.csv").arg(run),
                                          csvRows("run-" + QByteArray::number(run) + "-a", 400));
        const QString b = test::writeFile(dir.path(), QStringLiteral("b%1.csv").arg(run),
                                          csvRows("run-" + QByteArray::number(run) + "-b", 400));
        // All runs are started before any is waited on.
        processes.push_back(start(QStringLiteral(DUOLEX_DIFF_PROGRAM), {a, b, QStringLiteral("-o"), folderOf(run)}));
    }
    // While they run, every pair read under the folder's lock is one run's.
    int checkedWhileRunning = 0, mixesWhileRunning = 0;
    // The first process still running, each given a moment to be seen ending.
    const auto stillRunning = [&]() -> QProcess* {
        for (QProcess* process : processes)
            if (process->state() != QProcess::NotRunning && !process->waitForFinished(1))
                return process;
        return nullptr;
    };
    while (stillRunning()) {
        // Only the shared folders are polled, since only there do runs compete for the same pair.
        for (const QString& shared : {folders[0], folders[1]}) {
            // Skips a folder until its first drawing exists; before that there is no pair to
            // check.
            if (!QFileInfo::exists(QDir(shared).filePath(QStringLiteral("visualized.htm"))))
                continue;
            ++checkedWhileRunning;
            if (runOfPairUnderLock(shared) < 0)
                ++mixesWhileRunning;
        }
    }
    for (int run = 0; run < kRuns; ++run) {
        // finish() also deletes each process, so none outlives the test.
        const Result result = finish(processes[std::size_t(run)]);
        EXPECT_EQ(result.status, 1) << run << ": " << result.err.toStdString();
        // The marks in the "row" line are the only difference between a run's two inputs.
        EXPECT_EQ(result.out, QStringLiteral("1 differences: 1 different, 0 missing\n")) << run;
        EXPECT_EQ(result.err, QString()) << run;
    }
    EXPECT_EQ(mixesWhileRunning, 0);

    int mixes = 0;
    for (int f = 0; f < folders.size(); ++f) {
        const int owner = runOfPairUnderLock(folders[f]);
        // Gives the range of runs allowed to own folder f: 0–9 for f 0, 10–14 for f 1, and exactly
        // f + 13 otherwise, e.g. run 15 for f 2.
        const int first = f == 0 ? 0 : f == 1 ? 10 : f + 13, last = f == 0 ? 9 : f == 1 ? 14 : f + 13;
        if (owner < first || owner > last)
            ++mixes;
        // Nothing but the pair: no staging folder or kept-aside report left.
        EXPECT_EQ(entriesOf(folders[f]), (QStringList{QStringLiteral("report.htm"), QStringLiteral("visualized.htm")}));
    }
    EXPECT_EQ(mixes, 0);
    // Nothing was written beside the program.
    EXPECT_EQ(QFileInfo::exists(besideProgram.filePath()), besideBefore.isValid());
    if (besideBefore.isValid()) {
        EXPECT_EQ(QFileInfo(besideProgram.filePath()).lastModified(), besideBefore);
    }
    // The second count is the number of folders, each checked once after the runs.
    std::printf("[ figures  ] %d runs; %lld pairs checked while running and %lld after; %d mixes found\n", kRuns,
                static_cast<long long>(checkedWhileRunning), static_cast<long long>(folders.size()),
                mixesWhileRunning + mixes);
}

TEST(PublishingFailures, LeaveTheOutputFolderWithItsEarlierPair)
{
    QTemporaryDir dir;
    // 2000 rows on each side give documents large enough for the 32 KB file size limit below to
    // cut them.
    const QString a = test::writeFile(dir.path(), QStringLiteral("a.csv"), csvRows("one", 2000));
    const QString b = test::writeFile(dir.path(), QStringLiteral("b.csv"), csvRows("two", 2000));

    // The drawing cannot take the place of what is there: the new report,
    // already in place, makes way for the earlier one again.
    const QString blocked = folderWithEarlierPair(dir, QStringLiteral("blocked"));
    const QString drawingPath = QDir(blocked).filePath(QStringLiteral("visualized.htm"));
    QFile::remove(drawingPath);
    // A directory with an entry now sits where the drawing belongs, so a file cannot be put in its
    // place.
    QDir().mkpath(QDir(drawingPath).filePath(QStringLiteral("inside")));
    const Result refused = diff({a, b, QStringLiteral("-o"), blocked});
    EXPECT_EQ(refused.status, 2);
    // The message names the drawing's final path and the system's reason for the failure.
    EXPECT_EQ(refused.err, QStringLiteral("duolex-diff: The document \"%1\" cannot be put in place: Is a directory; the "
                                          "folder keeps its earlier documents\n")
                               .arg(drawingPath));
    // The earlier report is back in place, and no staging file is left (next check).
    EXPECT_EQ(contentsOf(QDir(blocked).filePath(QStringLiteral("report.htm"))), QByteArray("earlier report"));
    EXPECT_EQ(entriesOf(blocked), (QStringList{QStringLiteral("report.htm"), QStringLiteral("visualized.htm")}));

    // A file size limit (as on a quota, or ulimit -f): "too large", said so.
    const QString limited = folderWithEarlierPair(dir, QStringLiteral("limited"));
    // 32 << 10 is 32,768 bytes. The limit is set only in the child, through the child-process
    // modifier.
    const Result tooLarge = diff({a, b, QStringLiteral("-o"), limited}, [] { limit(RLIMIT_FSIZE, 32 << 10); });
    EXPECT_EQ(tooLarge.status, 2);
    // The failing write is reported on a dot-named staging document inside the output folder, not
    // on the final name.
    EXPECT_TRUE(tooLarge.err.startsWith(QStringLiteral("duolex-diff: The document \"%1/.duolex-").arg(limited)))
        << tooLarge.err.toStdString();
    EXPECT_TRUE(tooLarge.err.endsWith(QStringLiteral(".htm\" cannot be written: the file is too large (beyond the "
                                                     "file size limit of this process or of the file system)\n")))
        << tooLarge.err.toStdString();
    // Exactly one line on stderr, and nothing on stdout.
    EXPECT_EQ(tooLarge.err.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(tooLarge.out.isEmpty());
    EXPECT_EQ(pairIn(limited), kEarlierPair);
    EXPECT_EQ(entriesOf(limited), (QStringList{QStringLiteral("report.htm"), QStringLiteral("visualized.htm")}));

    // An output folder that cannot be written to at all is said so at once.
    const Result notAFolder = diff({a, b, QStringLiteral("-o"), QStringLiteral("/proc")});
    EXPECT_EQ(notAFolder.status, 2);
    EXPECT_TRUE(notAFolder.err.startsWith(QStringLiteral("duolex-diff: the output folder \"/proc\" cannot be written: ")))
        << notAFolder.err.toStdString();
}

TEST(PublishingFailures, AFullDiskIsSaidSoAndKeepsTheEarlierPair)
{
    // A real full disk: a 64 KB memory file system, mounted in a mount
    // namespace of the run's own (root only; skipped where that is refused).
    QTemporaryDir dir;
    const QString a = test::writeFile(dir.path(), QStringLiteral("a.csv"), csvRows("one", 2000));
    const QString b = test::writeFile(dir.path(), QStringLiteral("b.csv"), csvRows("two", 2000));
    const QString mountPoint = QDir(dir.path()).filePath(QStringLiteral("small"));
    QDir().mkpath(mountPoint);
    // The script's $1 is the mount point, $2 the program, and $3 and $4 the inputs. A failed mount
    // exits 99, which leads to the skip below. The script then prints "status N", the pair joined
    // by '|', and the folder listing.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=64k tmpfs \"$1\" 2>/dev/null || exit 99\n"
        "printf 'earlier report' > \"$1/report.htm\"; printf 'earlier drawing' > \"$1/visualized.htm\"\n"
        "\"$2\" \"$3\" \"$4\" -o \"$1\"; echo \"status $?\"\n"
        "cat \"$1/report.htm\"; printf '|'; cat \"$1/visualized.htm\"; echo; ls -A \"$1\"\n");
    QProcess process;
    // "unshare -m" with private propagation keeps the tmpfs mount out of every other namespace,
    // and it goes away with the shell. The "sh" after the script becomes $0.
    process.start(QStringLiteral("unshare"),
                  {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
                   QStringLiteral("-c"), script, QStringLiteral("sh"), mountPoint, QStringLiteral(DUOLEX_DIFF_PROGRAM), a, b});
    // The script's own exit status comes from its last command, so a program status of 2 does not
    // trigger the skip; only a failed mount or a failure to start does.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        GTEST_SKIP() << "no mount namespace here: " << process.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("status 2"));
    EXPECT_EQ(lines[1], kEarlierPair);
    // The listing holds only the two documents: no staging file remains on the full disk.
    EXPECT_EQ(lines[2], QStringLiteral("report.htm"));
    EXPECT_EQ(lines[3], QStringLiteral("visualized.htm"));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.startsWith(QStringLiteral("duolex-diff: The document \"%1/.duolex-").arg(mountPoint)))
        << err.toStdString();
    EXPECT_TRUE(err.endsWith(QStringLiteral("\" cannot be written: the disk is full\n"))) << err.toStdString();
}

TEST(OutOfMemory, DocumentsLargerThanTheMemoryOfTheRunAreWrittenWhole)
{
#ifdef DUOLEX_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#endif
    QTemporaryDir dir;
    // 300,000 cells that file 1 lacks: a megabyte to read, 160 MB of
    // documents, built in a run limited to 100 MB of address space.
    const QByteArray row = QByteArray("1,").repeated(999) + "1\n";
    // 300 rows give 300,000 cells. one.csv has only A1 "x", so A1 differs and 299,999 cells are
    // missing in file 1.
    const QString many = test::writeFile(dir.path(), QStringLiteral("many.csv"), row.repeated(300));
    const QString one = test::writeFile(dir.path(), QStringLiteral("one.csv"), "x\n");
    const QString out = folderWithEarlierPair(dir, QStringLiteral("out"));
    // 100 << 20 is 100 MiB of address space, less than the 150 MiB of documents checked below.
    const Result comparing = diff({one, many, QStringLiteral("-o"), out}, [] { limit(RLIMIT_AS, rlim_t(100) << 20); });
    EXPECT_EQ(comparing.status, 1) << comparing.err.toStdString();
    EXPECT_EQ(comparing.out, QStringLiteral("300000 differences: 1 different, 299999 missing\n"));
    EXPECT_EQ(entriesOf(out), (QStringList{QStringLiteral("report.htm"), QStringLiteral("visualized.htm")}));
    const QByteArray report = contentsOf(QDir(out).filePath(QStringLiteral("report.htm")));
    const QByteArray drawing = contentsOf(QDir(out).filePath(QStringLiteral("visualized.htm")));
    // 150 << 20 bytes.
    EXPECT_GT(report.size() + drawing.size(), 150 << 20);
    EXPECT_TRUE(report.startsWith("\xEF\xBB\xBF<html>") && report.endsWith("</td></tr></table></body></html>"));
    // One report row per missing cell, so no part of the report was dropped.
    EXPECT_EQ(report.count("<tr><td align=left>Missing value in </td>"), 299999);
    EXPECT_TRUE(drawing.startsWith("\xEF\xBB\xBF<html>") && drawing.endsWith("</a></td></table></body></html>"));
    EXPECT_EQ(drawing.count("<td class='comment' title='Missing value: in "), 299999);
    // Row 300 whole, in order, after the 299 rows before it.
    const qsizetype last = drawing.lastIndexOf("<tr><td class='header'>");
    EXPECT_TRUE(drawing.mid(last).startsWith("<tr><td class='header'>300</td>"));
    EXPECT_EQ(drawing.count("<tr><td class='header'>"), 301); // the column letters' row and 300 rows
}

TEST(OutOfMemory, EndsTheRunWithOneMessageAndNoDocuments)
{
#ifdef DUOLEX_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#endif
    QTemporaryDir dir;
    // One record of 16,384 cells, each the same text of 32,767 characters,
    // another record in each file: the two drawing rows of that one record
    // are two gigabytes, a few kilobytes to read.
    const auto record = [&](const QString& name, char letter) {
        QByteArray cells;
        for (std::uint32_t column = 1; column <= 16384; ++column)
            cells += "<c r=\"" + columnLetters(column).toLatin1() + "1\" t=\"s\"><v>0</v></c>";
        test::PackageParts parts = test::xlsxParts("<row r=\"1\">" + cells + "</row>");
        // Replaces the shared strings part from xlsxParts with one holding that single string.
        parts["xl/sharedStrings.xml"] = test::sharedStringsPart("<si><t>" + QByteArray(32767, letter) + "</t></si>");
        return test::writePackage(dir.path(), name, parts);
    };
    const QString a = record(QStringLiteral("a.xlsx"), 'a');
    const QString b = record(QStringLiteral("b.xlsx"), 'b');
    const QString out = folderWithEarlierPair(dir, QStringLiteral("out"));

    // Rows keyed by column A: A1's texts differ between the files, so row 1 is replaced and its
    // cells would be drawn twice.
    const Result comparing =
        diff({a, b, QStringLiteral("--mode"), QStringLiteral("rows"), QStringLiteral("--sheet1"), QStringLiteral("1"),
              QStringLiteral("--identifying"), QStringLiteral("A"), QStringLiteral("-o"), out},
             [] { limit(RLIMIT_AS, rlim_t(400) << 20); });
    EXPECT_EQ(comparing.status, 2);
    // One exact line, with no output on stdout and no new documents.
    EXPECT_EQ(comparing.err, QStringLiteral("duolex-diff: Out of memory\n"));
    EXPECT_TRUE(comparing.out.isEmpty());
    EXPECT_EQ(pairIn(out), kEarlierPair);
    EXPECT_EQ(entriesOf(out), (QStringList{QStringLiteral("report.htm"), QStringLiteral("visualized.htm")}));

    const QString one = test::writeFile(dir.path(), QStringLiteral("one.csv"), "x\n");
    // Eight million cells do not even fit to be read: the message names the file.
    const QByteArray wide = QByteArray("1,").repeated(3999) + "1\n";
    const QString more = test::writeFile(dir.path(), QStringLiteral("more.csv"), wide.repeated(2000));
    // 160 << 20 is 160 MiB of address space, too little to read that file.
    const Result reading = diff({more, one, QStringLiteral("-o"), out}, [] { limit(RLIMIT_AS, rlim_t(160) << 20); });
    EXPECT_EQ(reading.status, 2);
    // The reading failure names the file that did not fit in memory.
    EXPECT_EQ(reading.err,
              QStringLiteral("duolex-diff: Cannot open \"%1\": there is not enough memory to read it.\n").arg(more));
    EXPECT_EQ(pairIn(out), kEarlierPair);
    EXPECT_EQ(entriesOf(out), (QStringList{QStringLiteral("report.htm"), QStringLiteral("visualized.htm")}));
}

} // namespace
} // namespace duolex
