// The compared workbooks are only ever read: after a comparison in every mode
// and from every format, each file holds the same bytes, times and
// permissions as before, and nothing new lies beside it.
#include "engine/comparison_engines.h"
#include "spreadsheet/spreadsheet_session.h"
#include "support/comparison_run.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

// Holds the three things a comparison could change in a file: a SHA-256 of its bytes, its
// modification time and its permissions. The defaulted equality compares all three.
struct FileState {
    QByteArray digest;
    QDateTime modified;
    QFile::Permissions permissions;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives a default state with an empty digest and a null time, so
    // it never equals the state taken before the runs.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return {QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256), QFileInfo(path).lastModified(),
            file.permissions()};
}

TEST(WorkbooksUntouched, EveryModeOnEveryFormatOnlyReads)
{
    // Each format gets its own temporary folder, so a file left behind by one format's runs cannot
    // change another format's folder listing.
    for (const char* format : {"xlsx", "xlsm", "ods", "xls"}) {
        QTemporaryDir folder;
        const QString path1 = folder.filePath(QStringLiteral("narrow-a.") + QLatin1String(format));
        const QString path2 = folder.filePath(QStringLiteral("narrow-b.") + QLatin1String(format));
        ASSERT_TRUE(QFile::copy(test::fixture(QStringLiteral("narrow-a.") + QLatin1String(format)), path1));
        ASSERT_TRUE(QFile::copy(test::fixture(QStringLiteral("narrow-b.") + QLatin1String(format)), path2));
        const FileState before1 = stateOf(path1), before2 = stateOf(path2);
        // Hidden entries are listed too, so a dot-named lock or backup file left beside the
        // workbooks would show up when the listings are compared.
        const QStringList listedBefore = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        // All four modes run on the same two copies, and the files are checked only after the last
        // mode, so a change made by any mode is caught.
        for (const CompareMode mode : {CompareMode::WholeWorkbook, CompareMode::Range, CompareMode::Rows, CompareMode::Columns}) {
            test::ComparisonRun run;
            ComparisonRequest request;
            request.FilePath1 = path1;
            request.FilePath2 = path2;
            request.Mode = mode;
            // Columns mode compares the second sheet, and every other mode compares the first.
            request.Sheet1 = mode == CompareMode::Columns ? 2 : 1;
            // Range mode gets the block $A$1:$D$6, Rows mode the columns $A:$D, and WholeWorkbook
            // and Columns get the rows $1:$12.
            request.Range1 = mode == CompareMode::Range ? QStringLiteral("$A$1:$D$6")
                             : mode == CompareMode::Rows ? QStringLiteral("$A:$D")
                                                         : QStringLiteral("$1:$12");
            // Columns mode takes its start column as the letter A, and the other modes take the
            // number 1.
            request.StartColumn = mode == CompareMode::Columns ? QStringLiteral("A") : QStringLiteral("1");
            request.IdentifyingColumns = QStringLiteral("1");
            // Rows mode names its identifying column by letter. The others keep the "1" set just
            // above.
            if (mode == CompareMode::Rows)
                request.IdentifyingColumns = QStringLiteral("A");
            test::compareFiles(run.context, request, run.sink());
            EXPECT_EQ(run.shown, 1) << format;
        }
        EXPECT_TRUE(stateOf(path1) == before1) << format;
        EXPECT_TRUE(stateOf(path2) == before2) << format;
        // No lock, backup or temporary file was left beside them.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), listedBefore)
            << format;
    }
}

} // namespace
} // namespace duolex
