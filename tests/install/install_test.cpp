// `cmake --install` into a staging folder (DESTDIR), as a package or a user
// installs Duolex: every file in its place, the menu entry valid, and the
// installed programs finding their own files there.
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

// A status of -1 means the process did not end normally, so it never matches a real exit code of 0
// or 1.
struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// Starts the program with the given environment, waits up to 120 seconds, and then collects both
// output streams as UTF-8. A crash gives -1 in place of the exit code.
Outcome run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Every file below `root`, as paths relative to it.
QStringList filesBelow(const QString& root)
{
    QStringList files;
    // Only files are listed, hidden ones included, and folders are walked into but not listed
    // themselves. So an empty folder in the tree does not count, but a stray dot-file does.
    QDirIterator walk(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext())
        files << QDir(root).relativeFilePath(walk.next());
    // The paths are sorted, so the comparison with the expected list does not depend on the order
    // in which the file system hands out entries.
    files.sort();
    return files;
}

TEST(Install, PutsEveryFileInPlaceAndTheInstalledProgramsFindTheirOwn)
{
    QTemporaryDir stage;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With DESTDIR set, cmake --install puts every file under the staging folder followed by the
    // prefix, so /usr ends up at stage/usr and nothing touches the real system.
    environment.insert(QStringLiteral("DESTDIR"), stage.path());
    const Outcome install = run(QStringLiteral(DUOLEX_CMAKE_COMMAND),
                            {QStringLiteral("--install"), QStringLiteral(DUOLEX_BUILD_DIR), QStringLiteral("--prefix"),
                             QStringLiteral("/usr")},
                            environment);
    // The installer's standard error is printed when it fails, so the cause shows in the test log.
    ASSERT_EQ(install.status, 0) << install.err.toStdString();

    const QString usr = stage.path() + QStringLiteral("/usr");
    // The list must match exactly: any extra, missing or misplaced installed file fails the test.
    EXPECT_EQ(filesBelow(usr), (QStringList{
                                   QStringLiteral("bin/duolex"),
                                   QStringLiteral("bin/duolex-diff"),
                                   QStringLiteral("share/applications/duolex.desktop"),
                                   QStringLiteral("share/duolex/Samples/sample1.xls"),
                                   QStringLiteral("share/duolex/Samples/sample2.xls"),
                                   QStringLiteral("share/duolex/Splash/duolex-splash.png"),
                                   QStringLiteral("share/icons/hicolor/64x64/apps/duolex.png"),
                                   QStringLiteral("share/man/man1/duolex-diff.1.gz"),
                                   QStringLiteral("share/man/man1/duolex.1.gz"),
                               }));
    // Both programs must be executable, because the test runs both of them below.
    for (const char* program : {"bin/duolex", "bin/duolex-diff"})
        EXPECT_TRUE(QFileInfo(usr + u'/' + QLatin1String(program)).isExecutable()) << program;

    // The menu entry: valid, starting the installed program with the files
    // chosen, under its installed icon, for the five workbook types.
    const QString entry = usr + QStringLiteral("/share/applications/duolex.desktop");
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // A missing validator fails the test rather than skipping it, so the menu entry is never left
    // unchecked.
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate is missing (package desktop-file-utils)";
    const Outcome valid = run(validator, {entry}, environment);
    EXPECT_EQ(valid.status, 0);
    // Empty output from the validator means there were no warnings or hints, not just no errors.
    EXPECT_EQ(valid.out + valid.err, QString()); // no warnings either
    QMap<QString, QString> desktop;
    QFile entryFile(entry);
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly | QIODevice::Text));
    // Each line is split at its first '='. Lines without one, such as group headers, and lines
    // starting with '=' are skipped. If a key appears twice, the later value replaces the earlier
    // one.
    for (const QString& line : QString::fromUtf8(entryFile.readAll()).split(u'\n'))
        if (const qsizetype equals = line.indexOf(u'='); equals > 0)
            desktop.insert(line.left(equals), line.mid(equals + 1));
    EXPECT_EQ(desktop.value(QStringLiteral("Exec")), QStringLiteral("duolex %F"));
    EXPECT_EQ(desktop.value(QStringLiteral("Icon")), QStringLiteral("duolex"));
    EXPECT_EQ(desktop.value(QStringLiteral("Name")), QStringLiteral("Duolex"));
    EXPECT_FALSE(desktop.value(QStringLiteral("Comment")).isEmpty());
    // A trailing ';' leaves an empty last item, which does no harm to the contains checks below.
    const QStringList types = desktop.value(QStringLiteral("MimeType")).split(u';');
    for (const char* type : {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                             "application/vnd.ms-excel.sheet.macroEnabled.12", "application/vnd.ms-excel",
                             "application/vnd.oasis.opendocument.spreadsheet", "text/csv"})
        EXPECT_TRUE(types.contains(QLatin1String(type))) << type;

    // The manual pages format without a warning.
    if (!QStandardPaths::findExecutable(QStringLiteral("groff")).isEmpty()) {
        for (const char* page : {"duolex.1.gz", "duolex-diff.1.gz"}) {
            // The page path reaches the shell as $0. groff runs with all warnings turned on (-ww)
            // and with its output discarded (-z), so anything on standard error is a warning.
            const Outcome formatted = run(QStringLiteral("sh"),
                                          {QStringLiteral("-c"), QStringLiteral("gzip -dc \"$0\" | groff -man -ww -z"),
                                           usr + QStringLiteral("/share/man/man1/") + QLatin1String(page)},
                                          environment);
            EXPECT_EQ(formatted.status, 0) << page;
            EXPECT_EQ(formatted.err, QString()) << page;
        }
    }

    // The installed program finds its samples in the installed data folder
    // (no display needed for --help), and the installed duolex-diff compares them.
    const QString samples = usr + QStringLiteral("/share/duolex/Samples");
    // Without DISPLAY, --help must still work without a graphical session.
    environment.remove(QStringLiteral("DISPLAY"));
    const Outcome help = run(usr + QStringLiteral("/bin/duolex"), {QStringLiteral("--help")}, environment);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: duolex [FILE1 [FILE2]]\n"))) << help.out.toStdString();
    // The help text must end with the samples folder under the staging prefix. This shows the
    // installed program finds its data relative to where it was installed.
    EXPECT_TRUE(help.out.endsWith(QStringLiteral("Sample workbooks: ") + samples + u'\n')) << help.out.toStdString();
    QTemporaryDir output;
    const Outcome diff = run(usr + QStringLiteral("/bin/duolex-diff"),
                         {samples + QStringLiteral("/sample1.xls"), samples + QStringLiteral("/sample2.xls"),
                          QStringLiteral("-o"), output.path()},
                         environment);
    // The sample workbooks are expected to give exit status 1 and a last output line ending in "
    // missing", with report.htm written into the chosen output folder.
    EXPECT_EQ(diff.status, 1) << diff.err.toStdString();
    EXPECT_TRUE(diff.out.endsWith(QStringLiteral(" missing\n")));
    EXPECT_TRUE(QFileInfo::exists(output.path() + QStringLiteral("/report.htm")));
}

} // namespace
} // namespace duolex
