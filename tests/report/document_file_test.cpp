// Writing a document: UTF-8 with a byte-order mark, whole or not at all.
#include "common/failure.h"
#include "report/document_body.h"
#include "report/report_writer.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <gtest/gtest.h>

namespace duolex {
namespace {

// Gives an empty array when the file cannot be opened, so a missing file never equals an
// expectation that starts with the byte-order mark.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(DocumentFile, AFailedWriteLeavesTheEarlierDocument)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("report.htm"));
    writeDocumentFile(path, "first");
    // Writing into a folder that does not exist throws, and the document written just before keeps
    // its bytes, mark included.
    EXPECT_THROW(writeDocumentFile(QDir(dir.path()).filePath(QStringLiteral("gone/report.htm")), "x"), Failure);
    EXPECT_EQ(contentsOf(path), QByteArray("\xEF\xBB\xBF" "first"));
}

TEST(DocumentFile, ADiskThatFillsUpLeavesTheEarlierDocumentsAndNoScraps)
{
    QTemporaryDir dir;
    const QString report = QDir(dir.path()).filePath(QStringLiteral("report.htm"));
    const QString drawing = QDir(dir.path()).filePath(QStringLiteral("visualized.htm"));
    writeDocumentFile(report, "earlier report");
    writeDocumentFile(drawing, "earlier drawing");
    // 3 << 20 is 3 MiB, three times the 1 << 20 passed to FullDisk below.
    const std::string big(3 << 20, 'x');

    {
        // A small document too: no write buffer may hide the short write.
        test::FullDisk full(10);
        EXPECT_THROW(writeDocumentFile(report, "a report longer than the disk has room for"), Failure);
    }
    {
        test::FullDisk full(1 << 20);
        EXPECT_THROW(writeDocumentFile(report, big), Failure);
        // A pair: the report fits, the drawing does not; neither replaces its file.
        DocumentFile first(report), second(drawing);
        first.write("new report");
        EXPECT_THROW(second.write(big), Failure);
    }
    EXPECT_EQ(contentsOf(report), QByteArray("\xEF\xBB\xBF" "earlier report"));
    EXPECT_EQ(contentsOf(drawing), QByteArray("\xEF\xBB\xBF" "earlier drawing"));
    // Exactly two files remain, so no temporary or partial file was left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // The message names the file and the reason: a file size limit is not a full disk.
    try {
        test::FullDisk full(1 << 20);
        writeDocumentFile(report, big);
        ADD_FAILURE() << "written";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.description(), QStringLiteral("The document \"%1\" cannot be written: the file is too large "
                                                        "(beyond the file size limit of this process or of the file system)")
                                             .arg(report));
    }
    // A full disk (ENOSPC) is reported with its own reason, different from the file size limit
    // above.
    EXPECT_EQ(writeFailureReason(ENOSPC), QStringLiteral("the disk is full"));
}

TEST(DocumentFile, AFolderThatGoesAwayBeforeTheCommitLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("report.htm"));
    DocumentFile file(path);
    file.write("half");
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The folder was removed after the write, so the commit throws, and the check below shows that
    // it did not create the folder again.
    EXPECT_THROW(file.commit(), Failure);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// Builds an HtmlText from plain ASCII using +=, for the heads passed to spill and writeDocument.
HtmlText htmlText(std::string_view ascii)
{
    HtmlText text;
    text += ascii;
    return text;
}

// Lists everything in the folder, hidden entries included, without "." and "..".
QStringList entriesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Writes 200000 pieces holding non-ASCII text, including a character beyond the Basic Multilingual
// Plane. It checks that spilling keeps memory bounded and that the file ends up byte-for-byte in
// order.
TEST(DocumentBody, ALargeBodyIsWrittenInOrderIntoItsDocumentAsItGrows)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("visualized.htm"));
    DocumentBody body(dir.path(), path);
    QString expected;
    for (int i = 0; i < 200000; ++i) {
        const QString piece = QStringLiteral("<td>%1 Gr\u00FC\u00DFe \U0001F600</td>").arg(i);
        body.text().addUnescaped(piece);
        expected += piece;
        // A spill is made whenever the body reports itself large. The assertion below then proves
        // that the held text always stays under kSpillAt.
        if (body.isLarge())
            body.spill(htmlText("<html>"));
        ASSERT_LT(body.text().size(), DocumentBody::kSpillAt);
    }
    // The document keeps the head it began with; until it is put in place
    // it is no file of the folder's.
    EXPECT_TRUE(entriesIn(dir.path()).filter(QStringLiteral("visualized.htm")).isEmpty());
    // The head "<late>" does not appear in the expected contents: the head given to the first
    // spill, "<html>", is the one the document keeps.
    body.writeDocument(htmlText("<late>"), "</html>");
    EXPECT_EQ(contentsOf(path),
              "\xEF\xBB\xBF" + (QStringLiteral("<html>") + expected + QStringLiteral("</html>")).toUtf8());
    EXPECT_EQ(entriesIn(dir.path()), QStringList{QStringLiteral("visualized.htm")});
}

// Every spill fails quietly, and the failure surfaces only in writeDocument. The earlier report
// stays in place.
TEST(DocumentBody, AWriteThatFillsTheDiskFailsItsDocumentNotEveryRow)
{
    {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("report.htm"));
        writeDocumentFile(path, "earlier report");
        DocumentBody body(dir.path(), path);
        {
            test::FullDisk full(1 << 20);
            // Each spill fails; none throws while the body grows, and what
            // comes after the failure is not held.
            for (int i = 0; i < 8; ++i) {
                // Each step adds exactly kSpillAt bytes and then spills. The held text must be
                // empty afterwards even though nothing was written.
                body.text() += std::string(DocumentBody::kSpillAt, 'x');
                EXPECT_NO_THROW(body.spill(htmlText("<html>")));
                EXPECT_TRUE(body.text().isEmpty());
            }
        }
        try {
            // This runs after FullDisk's scope has ended, yet it still throws the size-limit
            // failure, so the failure from the spills is kept until the document is written.
            body.writeDocument(htmlText("<html>"), "</html>");
            ADD_FAILURE() << "written";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(),
                      QStringLiteral("The document \"%1\" cannot be written: the file is too large "
                                     "(beyond the file size limit of this process or of the file system)")
                          .arg(path));
        }
        EXPECT_EQ(contentsOf(path), QByteArray("\xEF\xBB\xBF" "earlier report"));
        // Only the earlier report remains: the failed body left no partial file behind.
        EXPECT_EQ(entriesIn(dir.path()), QStringList{QStringLiteral("report.htm")});
    }
}

TEST(DocumentFolder, EachProcessHasItsOwnRemovedWhenItEnds)
{
    // Run again in two processes of their own, this test writes a document
    // where the program writes its documents and says where that was; the
    // folder goes with the process's own (a program's context holds it).
    if (qEnvironmentVariableIsSet("DUOLEX_DOCUMENT_FOLDER_CHILD")) {
        DocumentFolder documents;
        writeDocumentFile(documents.reportPath(), "this process's");
        std::printf("FOLDER %s\n", qPrintable(documents.path()));
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DUOLEX_DOCUMENT_FOLDER_CHILD"), QStringLiteral("1"));
    QProcess first, second;
    // Both children are started before either is waited for, so their lifetimes can overlap while
    // each picks its folder.
    for (QProcess* child : {&first, &second}) {
        child->setProcessEnvironment(environment);
        // The gtest filter makes each child run only this test, in its child branch.
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=DocumentFolder.EachProcessHasItsOwnRemovedWhenItEnds")});
    }
    QStringList folders;
    for (QProcess* child : {&first, &second}) {
        ASSERT_TRUE(child->waitForFinished(60000));
        EXPECT_EQ(child->exitCode(), 0);
        const QString out = QString::fromLocal8Bit(child->readAllStandardOutput());
        const qsizetype at = out.indexOf(QStringLiteral("FOLDER "));
        ASSERT_GE(at, 0) << out.toStdString();
        // Skips the seven characters of "FOLDER " and keeps the rest of that line as the path.
        folders << out.mid(at + 7).section(QLatin1Char('\n'), 0, 0);
    }
    // The two processes got different folders. Each lies directly under the temporary path and no
    // longer exists once its process has ended.
    EXPECT_NE(folders[0], folders[1]);
    for (const QString& folder : folders) {
        EXPECT_TRUE(folder.startsWith(QDir::tempPath() + QLatin1Char('/'))) << folder.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    }
}

} // namespace
} // namespace duolex
