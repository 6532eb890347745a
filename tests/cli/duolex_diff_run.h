#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace duolex::test {

// What a run of duolex-diff left: its exit status and what it wrote.
struct ProgramRun {
    int status;
    QString out;
    QString err;
};

// Runs duolex-diff as the user does, with `arguments`, in `folder` (given)
// and `environment`, waiting up to `seconds` for it.
inline ProgramRun runDuolexDiff(const QStringList& arguments, const QString& folder = {},
                                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                                int seconds = 120)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(QStringLiteral(DUOLEX_DIFF_PROGRAM), arguments);
    process.waitForFinished(seconds * 1000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace duolex::test
