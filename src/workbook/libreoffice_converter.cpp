/*
 * Lists the spreadsheet formats handed to LibreOffice and converts such a file to xlsx. The
 * extension table gives both the display name for a suffix and the full list of suffixes.
 * LibreOffice::find picks the program. convertToXlsx copies the file into a work folder, runs
 * LibreOffice headless on the copy with a profile inside that folder, and returns the path of the
 * xlsx it wrote.
 */
#include "workbook/libreoffice_converter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <utility>

namespace duolex {
namespace {

constexpr int kConversionTimeoutMs = 120'000;

} // namespace

NeedsLibreOffice::NeedsLibreOffice(const QString& format)
    : Failure(QStringLiteral("it is in the %1 format").arg(format)), format_(format)
{
}

namespace {

constexpr std::pair<const char*, const char*> kLibreOfficeFormats[] = {
    {"xlsb", "Excel binary workbook (.xlsb)"},
    {"numbers", "Apple Numbers"},
    {"sxc", "OpenOffice.org 1 spreadsheet"},
    {"stc", "OpenOffice.org 1 spreadsheet template"},
    {"wk1", "Lotus 1-2-3"},
    {"wks", "Lotus 1-2-3"},
    {"123", "Lotus 1-2-3"},
    {"wb2", "Quattro Pro"},
    {"qpw", "Quattro Pro"},
    {"slk", "SYLK"},
    {"dif", "Data Interchange Format"},
    {"gnumeric", "Gnumeric"},
    {"dbf", "dBASE"},
    {"uos", "Uniform Office Format"},
    {"xlr", "Works spreadsheet"},
};

} // namespace

QString libreOfficeFormatName(const QString& suffix)
{
    const QString lower = suffix.toLower();
    // The match ignores case, so "WK1" and "wk1" give the same name. Several extensions share one
    // name, such as the three Lotus ones.
    for (const auto& [extension, name] : kLibreOfficeFormats)
        if (lower == QLatin1String(extension))
            return QString::fromLatin1(name);
    return {};
}

QStringList libreOfficeSuffixes()
{
    QStringList suffixes;
    for (const auto& format : kLibreOfficeFormats)
        suffixes << QString::fromLatin1(format.first);
    return suffixes;
}

QString LibreOffice::find() const
{
    // A null program means the one on PATH; an empty but non-null program is returned as it is,
    // meaning none.
    if (!program.isNull())
        return program;
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString convertToXlsx(const QString& program, const QString& path, const QString& folder)
{
    const QDir work(folder);
    // LibreOffice works on a copy, so that not even a lock file appears beside
    // the user's file.
    const QString copy = work.filePath(QFileInfo(path).fileName());
    if (!QFile::copy(path, copy))
        throw Failure(QStringLiteral("it cannot be copied for LibreOffice to convert"));
    // The copy gets owner read and write whatever the source's permissions.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    const QString output = work.filePath(QStringLiteral("converted"));
    work.mkpath(output);

    QProcess process;
    process.setProgram(program);
    // The user installation points at a profile inside the work folder, so this run uses its own
    // LibreOffice profile.
    process.setArguments({QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString(),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                          QStringLiteral("xlsx"), QStringLiteral("--outdir"), output, copy});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted())
        throw Failure(QStringLiteral("LibreOffice (%1) could not be started to convert it").arg(program));
    // 120000 ms is the two minutes the message states. After kill, waiting again lets the process
    // finish before the exception is thrown.
    if (!process.waitForFinished(kConversionTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        throw Failure(QStringLiteral("LibreOffice did not convert it within two minutes"));
    }
    // The exit code is not checked; only the expected file decides success. "book.v2.wk1" is
    // expected to become "book.v2.xlsx".
    const QString converted = QDir(output).filePath(QFileInfo(copy).completeBaseName() + QStringLiteral(".xlsx"));
    if (!QFileInfo::exists(converted))
        throw Failure(QStringLiteral("LibreOffice could not convert it"));
    return converted;
}

} // namespace duolex
