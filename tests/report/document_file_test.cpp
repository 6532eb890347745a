// Writing a document: UTF-8 with a byte-order mark, whole or not at all.
#include "common/failure.h"
#include "report/report_writer.h"

#include <QDir>
#include <QFile>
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

} // namespace
} // namespace duolex
