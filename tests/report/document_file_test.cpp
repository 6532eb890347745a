// Writing a document: UTF-8 with a byte-order mark, whole or not at all.
#include "common/failure.h"
#include "report/report_writer.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(DocumentFile, LargePartsAreEncodedWholeAcrossPieces)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("visualized.htm"));
    // A character outside the 16-bit range straddles the 2 Mi-character pieces.
    QString body((1 << 21) - 1, QLatin1Char('a'));
    body += QString::fromUtf8("\xF0\x9F\x98\x80 Grüße");
    writeDocumentFile(path, {u"<html>", body, u"</html>"});
    const QByteArray bytes = contentsOf(path);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<html>aaa"));
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)), QStringLiteral("<html>") + body + QStringLiteral("</html>"));
}

TEST(DocumentFile, AFailedWriteLeavesTheEarlierDocument)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("report.htm"));
    writeDocumentFile(path, {u"first"});
    EXPECT_THROW(writeDocumentFile(QDir(dir.path()).filePath(QStringLiteral("gone/report.htm")), {u"x"}), Failure);
    EXPECT_EQ(contentsOf(path), QByteArray("\xEF\xBB\xBF" "first"));
}

TEST(DocumentFile, ADiskThatFillsUpLeavesTheEarlierDocumentsAndNoScraps)
{
    QTemporaryDir dir;
    const QString report = QDir(dir.path()).filePath(QStringLiteral("report.htm"));
    const QString drawing = QDir(dir.path()).filePath(QStringLiteral("visualized.htm"));
    writeDocumentFile(report, {u"earlier report"});
    writeDocumentFile(drawing, {u"earlier drawing"});
    const QString big(3 << 20, QLatin1Char('x')); // more than one piece

    {
        // A small document too: no write buffer may hide the short write.
        test::FullDisk full(10);
        EXPECT_THROW(writeDocumentFile(report, {u"a report longer than the disk has room for"}), Failure);
    }
    {
        test::FullDisk full(1 << 20);
        EXPECT_THROW(writeDocumentFile(report, {big}), Failure);
        // A pair: the report fits, the drawing does not; neither replaces its file.
        DocumentFile first(report), second(drawing);
        first.write({u"new report"});
        EXPECT_THROW(second.write({big}), Failure);
    }
    EXPECT_EQ(contentsOf(report), QByteArray("\xEF\xBB\xBF" "earlier report"));
    EXPECT_EQ(contentsOf(drawing), QByteArray("\xEF\xBB\xBF" "earlier drawing"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // The message names the file.
    try {
        test::FullDisk full(1 << 20);
        writeDocumentFile(report, {big});
        ADD_FAILURE() << "written";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.description().contains(report)) << failure.description().toStdString();
    }
}

TEST(DocumentFile, AFolderThatGoesAwayBeforeTheCommitLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("report.htm"));
    DocumentFile file(path);
    file.write({u"half"});
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_THROW(file.commit(), Failure);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

} // namespace
} // namespace duolex
