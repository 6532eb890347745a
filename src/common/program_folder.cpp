#include "common/program_folder.h"

#include <QCoreApplication>
#include <QDir>

namespace duolex {

QString programFolder()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QString programFile(const QString& relativePath)
{
    return QDir::toNativeSeparators(QDir(QCoreApplication::applicationDirPath()).filePath(relativePath));
}

} // namespace duolex
