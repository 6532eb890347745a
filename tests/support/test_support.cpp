/*
 * Helpers the tests share: a fixed en_US cell-text format, fixture paths, a notifier that records
 * notices instead of showing them, the text a failed load reports, file writing, and a file-size
 * limit that acts like a full disk. RecordingNotifier and FullDisk are scoped: each installs its
 * change in the constructor and puts back what it replaced in the destructor. When they are
 * nested, they have to be destroyed in reverse order of creation.
 */
#include "support/test_support.h"

#include "common/failure.h"
#include "spreadsheet/value_text.h"
#include "workbook/workbook_loader.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <sys/resource.h>

namespace duolex::test {

const CellTextFormat& englishTexts()
{
    // The format is built once, on the first call, and then shared by every caller. A
    // function-local static does not depend on the order of static initialisation across files.
    static const CellTextFormat format{QLocale(QLocale::English, QLocale::UnitedStates)};
    return format;
}

QString fixture(const QString& name)
{
    return QDir(QStringLiteral(DUOLEX_FIXTURES_DIR)).filePath(name);
}

// setNotifier returns the notifier being replaced, and the destructor reinstalls it.
RecordingNotifier::RecordingNotifier(Reporting& reporting)
    : reporting_(reporting), previous_(reporting.setNotifier(this))
{
}

RecordingNotifier::~RecordingNotifier() { reporting_.setNotifier(previous_); }

QStringList RecordingNotifier::texts() const
{
    QStringList result;
    for (const auto& notice : notices)
        result << notice.text;
    return result;
}

QString openFailure(const QString& path, const LibreOffice& libreOffice)
{
    try {
        loadWorkbook(path, {}, {}, libreOffice);
    } catch (const Failure& failure) {
        return failure.description();
    }
    // This sentinel makes a test that expected a failure show a readable mismatch instead of an
    // empty text.
    return QStringLiteral("<opened>");
}

QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    // A short write counts as failure, so a test never runs on a file that is only partly written.
    // qFatal ends the whole run.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

FullDisk::FullDisk(unsigned long long bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    savedLimit_ = limit.rlim_cur;
    // Without this, SIGXFSZ would end the process when a write passes the limit. Ignored, the
    // write fails with an error instead.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can raise
    // the soft limit back.
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FullDisk::~FullDisk()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(savedLimit_);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler_);
}

} // namespace duolex::test
