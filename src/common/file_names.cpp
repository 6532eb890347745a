/*
 * Recovers the bytes of a path whose name Qt decoded lossily. It walks the path's components from
 * the root and lists a folder only where a component holding U+FFFD does not exist as written.
 * exists() uses lstat, so a dangling link counts as existing. existsOnDisk() uses stat, which
 * follows links.
 */
#include "common/file_names.h"

#include <QDir>
#include <QFile>
#include <dirent.h>
#include <sys/stat.h>

namespace duolex {
namespace {

bool exists(const QByteArray& name)
{
    struct stat status {};
    return ::lstat(name.constData(), &status) == 0;
}

// The one entry of `folder` whose name reads as `name`, or an empty array.
QByteArray entryReadingAs(const QByteArray& folder, const QString& name)
{
    // An empty folder is the root, the parent of an absolute path's first component.
    DIR* listing = ::opendir(folder.isEmpty() ? "/" : folder.constData());
    if (!listing)
        return {};
    QByteArray found;
    int matches = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray entryName(entry->d_name);
        // found keeps the first match; a second match makes the name ambiguous, and nothing is
        // returned.
        if (QFile::decodeName(entryName) == name && ++matches == 1)
            found = entryName;
    }
    ::closedir(listing);
    return matches == 1 ? found : QByteArray();
}

} // namespace

QByteArray fileNameOnDisk(const QString& path)
{
    const QByteArray asWritten = QFile::encodeName(path);
    // Paths without U+FFFD, or paths that exist as written, need no search.
    if (!path.contains(QChar::ReplacementCharacter) || exists(asWritten))
        return asWritten;
    // Relative paths are made absolute so that the walk can start at the root.
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().filePath(path);
    QByteArray resolved;
    for (const QString& component : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QByteArray next = resolved + '/' + QFile::encodeName(component);
        if (component.contains(QChar::ReplacementCharacter) && !exists(next)) {
            const QByteArray entry = entryReadingAs(resolved, component);
            // Where one component cannot be resolved, the whole path falls back to its written
            // form.
            if (entry.isEmpty())
                return asWritten;
            next = resolved + '/' + entry;
        }
        resolved = next;
    }
    return resolved.isEmpty() ? asWritten : resolved;
}

bool existsOnDisk(const QString& path)
{
    struct stat status {};
    return !path.isEmpty() && ::stat(fileNameOnDisk(path).constData(), &status) == 0;
}

} // namespace duolex
