/*
 * Turns the program's arguments into a StartArguments. Options are recognised until a lone "--",
 * and every other argument becomes an absolute path with native separators. The number of paths is
 * checked against the options only after all arguments are read. Any problem empties the file
 * list, so a caller that ignores the problem still starts with no paths. startUsage builds the
 * --help text around the samples folder it is given.
 */
#include "app/start_arguments.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace duolex {
namespace {

QString absolutePath(const QString& argument)
{
    QString path = argument;
    // Only a local file: URL becomes a path; a remote one is kept as typed and then resolved like
    // a relative path.
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        if (url.isLocalFile())
            path = url.toLocalFile();
    }
    // Relative paths resolve against the current folder, so "a.xlsx" started in /tmp gives
    // /tmp/a.xlsx. The file need not exist.
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString startUsage(const QString& samplesFolder)
{
    return QStringLiteral(
        "Usage: duolex [FILE1 [FILE2]]\n"
        "       duolex --compare FILE1 FILE2\n"
        "\n"
        "Compares two spreadsheet workbooks and shows where they differ.\n"
        "\n"
        "  FILE1 FILE2        start with these workbooks named in the main window\n"
        "  --compare          compare FILE1 and FILE2 at once and show the results\n"
        "                     (git difftool -x 'duolex --compare')\n"
        "  --help             show this text\n"
        "\n"
        "The paths named here are remembered for the next start only once they are compared\n"
        "from the main window. duolex-diff compares without windows.\n"
        "\n"
        "Sample workbooks: %1\n")
        .arg(samplesFolder);
}

StartArguments parseStartArguments(const QStringList& arguments)
{
    StartArguments start;
    bool onlyFiles = false; // after "--" every argument is a file
    // Index 0 is the program name and is skipped.
    for (qsizetype at = 1; at < arguments.size(); ++at) {
        const QString& argument = arguments[at];
        // A lone "-" is taken as a file, not an option. An unknown option ends the parsing at once
        // with a result that holds only the problem, even when --help came before it.
        if (!onlyFiles && argument == QLatin1String("--"))
            onlyFiles = true;
        else if (!onlyFiles && argument == QLatin1String("--compare"))
            start.compare = true;
        else if (!onlyFiles && (argument == QLatin1String("--help") || argument == QLatin1String("-h")))
            start.help = true;
        else if (!onlyFiles && argument.startsWith(u'-') && argument.size() > 1)
            return {{}, false, false, QStringLiteral("Unknown option \"%1\" (see duolex --help).").arg(argument)};
        else
            start.files << absolutePath(argument);
    }
    // Three paths give the count problem even with --compare; --compare with one path gives the
    // second message.
    if (start.files.size() > 2)
        start.problem = QStringLiteral("Duolex compares two workbooks at a time; %1 were given.").arg(start.files.size());
    else if (start.compare && start.files.size() != 2)
        start.problem = QStringLiteral("--compare needs two workbooks, FILE1 and FILE2 (see duolex --help).");
    if (!start.problem.isEmpty())
        start.files.clear();
    return start;
}

} // namespace duolex
