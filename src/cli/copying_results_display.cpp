#include "cli/copying_results_display.h"

#include "common/failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <filesystem>

namespace duolex {
namespace {

// Moves the document into the folder, replacing an earlier copy in one step;
// across file systems it is copied through a temporary file instead.
void moveInto(const QString& source, const QString& folder)
{
    const QString target = QDir(folder).filePath(QFileInfo(source).fileName());
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(source).toStdString(), QFile::encodeName(target).toStdString(), error);
    if (!error)
        return;
    QFile in(source);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("The document \"%1\" cannot be read: %2").arg(source, in.errorString()));
    // Unbuffered, so that a short write on a full disk is seen before the
    // copy replaces anything.
    const QByteArray bytes = in.readAll();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || out.write(bytes) != bytes.size() ||
        out.size() != bytes.size() || !out.commit())
        throw Failure(QStringLiteral("The document \"%1\" cannot be written: %2")
                          .arg(QDir::toNativeSeparators(target), out.errorString()));
}

} // namespace

void CopyingResultsDisplay::showDocuments(const QString& reportPath, const QString& visualizedPath)
{
    moveInto(reportPath, folder_);
    moveInto(visualizedPath, folder_);
    // The results are the documents in the folder; no working copy is kept.
    QFile::remove(reportPath);
    QFile::remove(visualizedPath);
}

} // namespace duolex
