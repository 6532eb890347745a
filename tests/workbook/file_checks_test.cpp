// What the user names as a workbook, before any reader: only a regular file
// is opened, at once refused otherwise; a name that is not UTF-8 opens.
#include "common/file_names.h"
#include "engine/cell_text.h"
#include "support/test_support.h"
#include "workbook/libreoffice_converter.h"
#include "workbook/workbook_loader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace duolex {
namespace {

TEST(OpeningFiles, WhatIsNoRegularFileIsRefusedByItsTypeAtOnce)
{
    QTemporaryDir dir;
    // Builds the exact refusal text, which names the path and the reason.
    const auto refusal = [](const QString& path, const char* reason) {
        return QStringLiteral("Cannot open \"%1\": %2.").arg(path, QLatin1String(reason));
    };
    // Pipes without a writer: opening one to read would wait for ever.
    for (const char* name : {"pipe.xlsx", "pipe.csv", "pipe"}) {
        const QString pipe = QDir(dir.path()).filePath(QLatin1String(name));
        // The pipe is made with no writer, so it must be refused by its type before any read is
        // tried. Each name shows that the extension does not change this.
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        EXPECT_EQ(test::openFailure(pipe), refusal(pipe, "it is a named pipe, not a regular file"));
    }
    const QString socketPath = QDir(dir.path()).filePath(QStringLiteral("socket.xlsx"));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", QFile::encodeName(socketPath).constData());
    // Binding creates the socket file at that path, which is what the loader then finds.
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(test::openFailure(socketPath), refusal(socketPath, "it is a socket, not a regular file"));
    ::close(listening);
    // A device is refused by its type; a read from /dev/zero would never end.
    EXPECT_EQ(test::openFailure(QStringLiteral("/dev/zero")),
              refusal(QStringLiteral("/dev/zero"), "it is a device, not a regular file"));
    // A folder gets its own wording, "not a file" rather than "not a regular file".
    EXPECT_EQ(test::openFailure(dir.path()), refusal(dir.path(), "it is a folder, not a file"));
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("missing/book.xlsx"));
    // The missing parent folder gives the same message as a missing file.
    EXPECT_EQ(test::openFailure(missing), refusal(missing, "there is no such file"));
    // A link leads to what it names.
    const QString link = QDir(dir.path()).filePath(QStringLiteral("link.xlsx"));
    // The link points to pipe.xlsx, which the loop above made, and it is judged by what it leads
    // to.
    ASSERT_TRUE(QFile::link(QDir(dir.path()).filePath(QStringLiteral("pipe.xlsx")), link));
    EXPECT_EQ(test::openFailure(link), refusal(link, "it is a named pipe, not a regular file"));
}

// Files and folders whose names are bytes that are not UTF-8.
class RawNames {
public:
    explicit RawNames(const QString& folder) : base_(QFile::encodeName(folder)) {}
    ~RawNames()
    {
        // Entries are removed newest first, so each file goes before the folder that holds it.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            ::remove(it->constData());
    }
    // The path as Qt reads it, replacement characters and all.
    QString folder(const QByteArray& name)
    {
        const QByteArray path = base_ + '/' + name;
        ::mkdir(path.constData(), 0700);
        made_.push_back(path);
        // decodeName turns bytes that are not UTF-8 into replacement characters, so the returned
        // path no longer names the file for Qt.
        return QFile::decodeName(path);
    }
    QString file(const QByteArray& name, const QByteArray& bytes)
    {
        const QByteArray path = base_ + '/' + name;
        // O_TRUNC empties a file of the same name before it is written.
        const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_EQ(::write(descriptor, bytes.constData(), std::size_t(bytes.size())), bytes.size());
        ::close(descriptor);
        made_.push_back(path);
        return QFile::decodeName(path);
    }

private:
    QByteArray base_;
    std::vector<QByteArray> made_;
};

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(OpeningFiles, ANameThatIsNotUtf8Opens)
{
    QTemporaryDir dir;
    RawNames raw(dir.path());
    const QByteArray workbook = contentsOf(test::fixture(QStringLiteral("simple.xlsx")));
    // The folder must exist before a file can be made inside it.
    raw.folder("Daten \xFE");
    const QString xlsx = raw.file("Daten \xFE/Bl\xE4tter \xFF.xlsx", workbook);
    ASSERT_TRUE(xlsx.contains(QChar::ReplacementCharacter));
    // Qt alone cannot find the file by the decoded path, but existsOnDisk can, and the loader must
    // too.
    ASSERT_FALSE(QFileInfo::exists(xlsx)); // as Qt alone finds it
    EXPECT_TRUE(existsOnDisk(xlsx));
    const auto expected = loadWorkbook(test::fixture(QStringLiteral("simple.xlsx")));
    const auto read = loadWorkbook(xlsx);
    ASSERT_EQ(read->sheet(0).bounds().lastRow, expected->sheet(0).bounds().lastRow);
    EXPECT_EQ(CompareCellText(read->value(read->sheet(0), 2, 2), test::englishTexts()),
              CompareCellText(expected->value(expected->sheet(0), 2, 2), test::englishTexts()));

    const QString csv = raw.file("Daten \xFE/Gr\xFC\xDF" "e.csv", "1,zwei\n");
    const auto values = loadWorkbook(csv);
    EXPECT_EQ(CompareCellText(values->value(values->sheet(0), 1, 2), test::englishTexts()), QStringLiteral("zwei"));
    // The sheet name comes from the file name, with one replacement character for each of \xFC and
    // \xDF.
    EXPECT_EQ(values->sheet(0).name(), QStringLiteral("Gr\uFFFD\uFFFDe"));

    // Two names that read alike: neither is guessed.
    const QString first = raw.file("same\xFF.csv", "1\n");
    // same\xFF and same\xFE decode to the same text, so the path matches two files. It is reported
    // as missing rather than resolved to either.
    raw.file("same\xFE.csv", "2\n");
    EXPECT_FALSE(existsOnDisk(first));
    EXPECT_EQ(test::openFailure(first), QStringLiteral("Cannot open \"%1\": there is no such file.").arg(first));

    // A format converted by LibreOffice: it is given a copy under a readable name.
    const QString log = QDir(dir.path()).filePath(QStringLiteral("arguments"));
    const QString script = test::writeFile(
        dir.path(), QStringLiteral("soffice"),
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nwhile [ \"$1\" != --outdir ]; do shift; done\n"
                       "cmp -s \"$3\" '%2' || exit 1\nbase=$(basename \"$3\"); cp '%3' \"$2/${base%.*}.xlsx\"\n")
            .arg(log, test::fixture(QStringLiteral("simple.slk")), test::fixture(QStringLiteral("simple.xlsx")))
            .toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString slk = raw.file("Daten \xFE/alt\xFF.slk", contentsOf(test::fixture(QStringLiteral("simple.slk"))));
    // The converter must get a readable copy and open it.
    EXPECT_EQ(test::openFailure(slk, LibreOffice{script}), QStringLiteral("<opened>"));
    // The logged input name ends in alt followed by the UTF-8 bytes of the replacement character,
    // so soffice was given a copy under a name it can read, not the raw bytes.
    EXPECT_TRUE(contentsOf(log).endsWith("/alt\xEF\xBF\xBD.slk\n")) << contentsOf(log).toStdString();
}

} // namespace
} // namespace duolex
