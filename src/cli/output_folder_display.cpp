/*
 * Puts a staged report.htm and visualized.htm into the output folder as a pair. It checks that
 * both staged files exist, opens and locks the folder through a Descriptor, keeps the earlier
 * report aside, then renames the report and then the drawing into the folder, naming each target
 * relative to the locked descriptor. Each failure throws a Failure whose text says what the folder
 * now holds.
 */
#include "cli/output_folder_display.h"

#include "common/failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace duolex {
namespace {

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Owns one file descriptor and closes it when destroyed, so every throw after the folder is opened
// releases the descriptor and its lock; copying is deleted so the descriptor is closed only once.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_); // and with it the lock
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// True only when stat succeeds and finds a regular file; a missing path, a failing stat or a
// folder gives false.
bool isRegularFile(const QByteArray& path)
{
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

void OutputFolderDisplay::showDocuments(const QString& reportPath, const QString& visualizedPath)
{
    const QDir target(folder_);
    const QString shownReport = QDir::toNativeSeparators(target.filePath(QStringLiteral("report.htm")));
    const QString shownDrawing = QDir::toNativeSeparators(target.filePath(QStringLiteral("visualized.htm")));
    const QByteArray stagedReport = QFile::encodeName(reportPath);
    const QByteArray stagedDrawing = QFile::encodeName(visualizedPath);
    // Never one new document beside an old one: both must have been written.
    for (const auto& [staged, shown] :
         {std::pair{&stagedReport, &shownReport}, std::pair{&stagedDrawing, &shownDrawing}})
        if (!isRegularFile(*staged))
            throw Failure(QStringLiteral("The document \"%1\" was not written; the folder keeps its earlier documents")
                              .arg(*shown));

    // O_DIRECTORY makes the open fail when folder_ is not a folder; the renames below name their
    // targets relative to this descriptor, so they land in the folder that was locked.
    const Descriptor folder(::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        throw Failure(QStringLiteral("The output folder \"%1\" cannot be opened: %2")
                          .arg(QDir::toNativeSeparators(folder_), systemText(errno)));
    // A file system without locks (some network ones) still gets the pair, unguarded.
    while (::flock(folder.get(), LOCK_EX) != 0 && errno == EINTR) {
    }

    // The earlier report is kept aside (a second name for it, or a copy where
    // the file system has no such names), to be put back if the drawing
    // cannot follow the new report.
    const QByteArray aside =
        QFile::encodeName(QFileInfo(reportPath).dir().filePath(QStringLiteral("earlier-report.htm")));
    // Stays true when either the link or the copy made the aside; only ENOENT (no earlier report)
    // clears it, and that choice decides below whether a failed drawing is undone by restoring or
    // by deleting.
    bool hadEarlier = true;
    // The aside lies in the staging folder beside reportPath, on the same disk as the output
    // folder, so a hard link normally works there.
    if (::linkat(folder.get(), "report.htm", AT_FDCWD, aside.constData(), 0) != 0) {
        if (errno == ENOENT)
            hadEarlier = false;
        else if (!QFile::copy(shownReport, QFile::decodeName(aside)))
            throw Failure(QStringLiteral("The earlier document \"%1\" cannot be kept aside while the new pair is put "
                                         "in place; the folder keeps its earlier documents")
                              .arg(shownReport));
    }

    // Renaming over report.htm replaces it in one step; when this fails, the output folder itself
    // is still as it was.
    if (::renameat(AT_FDCWD, stagedReport.constData(), folder.get(), "report.htm") != 0)
        throw Failure(QStringLiteral("The document \"%1\" cannot be put in place: %2; the folder keeps its earlier "
                                     "documents")
                          .arg(shownReport, systemText(errno)));
    if (::renameat(AT_FDCWD, stagedDrawing.constData(), folder.get(), "visualized.htm") != 0) {
        // Saved at once: the restoring call below may change errno before the message is built.
        const int error = errno;
        // Without an earlier report, deleting the new one returns the folder to having no report.
        const bool restored = hadEarlier ? ::renameat(AT_FDCWD, aside.constData(), folder.get(), "report.htm") == 0
                                         : ::unlinkat(folder.get(), "report.htm", 0) == 0;
        throw Failure(QStringLiteral("The document \"%1\" cannot be put in place: %2; %3")
                          .arg(shownDrawing, systemText(error),
                               restored ? QStringLiteral("the folder keeps its earlier documents")
                                        : QStringLiteral("the report beside it is this run's, not the earlier one")));
    }
}

} // namespace duolex
