#include "common/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef DUOLEX_DATA_FROM_PROGRAM
#define DUOLEX_DATA_FROM_PROGRAM "../share/duolex"
#endif

namespace duolex {

QString programFolder()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QString installedDataFolder()
{
    // Found from the program's own place, so that an installation under any
    // prefix (or a staging folder) finds its files.
    return QDir::toNativeSeparators(
        QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(DUOLEX_DATA_FROM_PROGRAM))));
}

QString programFile(const QString& relativePath)
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(relativePath);
    if (!QFileInfo::exists(beside)) {
        const QString installed = QDir(installedDataFolder()).filePath(relativePath);
        if (QFileInfo::exists(installed))
            return QDir::toNativeSeparators(installed);
    }
    return QDir::toNativeSeparators(beside);
}

} // namespace duolex
