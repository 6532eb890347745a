#pragma once

#include <QByteArray>
#include <QString>

namespace duolex {

// The bytes that name the file at `path` on disk. Qt reads file names as
// UTF-8 and turns a byte that is not (a name holding byte 0xFF, written
// under another encoding) into the replacement character U+FFFD, which names
// no file. Such a path is found again component by component: where a name
// holding U+FFFD does not exist as written, the one entry of its folder whose
// name reads the same is taken. Without exactly one such entry, or for any
// other path, this is QFile::encodeName(path).
QByteArray fileNameOnDisk(const QString& path);

// Whether something exists at `path`, found as fileNameOnDisk() finds it.
bool existsOnDisk(const QString& path);

} // namespace duolex
