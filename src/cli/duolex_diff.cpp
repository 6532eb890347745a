// duolex-diff: the comparison without windows. Compares two workbooks, writes
// report.htm and visualized.htm into a folder, and prints a one-line summary.
// Exit status: 0 when nothing differs, 1 when something does, 2 on an error.
#include "cli/console_notifier.h"
#include "cli/output_folder_display.h"
#include "cli/request_options.h"
#include "common/error_trap.h"
#include "common/failure.h"
#include "common/notifier.h"
#include "engine/comparison_engines.h"
#include "report/report_writer.h"
#include "spreadsheet/spreadsheet_session.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <filesystem>
#include <system_error>
#include <cstdio>

using namespace duolex;

namespace {

constexpr int kSame = 0;
constexpr int kDifferent = 1;
constexpr int kError = 2;

int fail(const QString& message)
{
    std::fprintf(stderr, "duolex-diff: %s\n", escapeControls(message).toUtf8().constData());
    return kError;
}

// Qt's own warnings (a temporary folder that cannot be removed, ...) may name
// paths: they reach the terminal escaped like every other line.
void printQtMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    for (const QString& line : terminalLines(message))
        std::fprintf(stderr, "duolex-diff: %s\n", line.toUtf8().constData());
}

// Creates the output folder and its parents when missing, as mkdir -p does;
// says nothing unless that fails, and then why.
QString makeOutputFolder(const QString& output)
{
    const QString shown = QDir::toNativeSeparators(output);
    std::error_code error;
    const std::filesystem::path path(QFile::encodeName(output).toStdString());
    if (std::filesystem::is_directory(path, error))
        return {};
    if (std::filesystem::exists(path, error))
        return QStringLiteral("the output folder \"%1\" is not a folder").arg(shown);
    if (!std::filesystem::create_directories(path, error) && error)
        return QStringLiteral("the output folder \"%1\" cannot be created: %2")
            .arg(shown, QString::fromLocal8Bit(error.message()));
    return {};
}

int compare(int argc, char** argv);

} // namespace

int main(int argc, char** argv)
{
    // A file size limit (ulimit -f) makes a write fail with "the file is too
    // large" instead of ending the tool without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    qInstallMessageHandler(printQtMessage);
    try {
        return compare(argc, argv);
    } catch (const std::bad_alloc& error) {
        return fail(describeException(error));
    }
}

namespace {

int compare(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("duolex-diff"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Compares two spreadsheet workbooks (xlsx, xlsm, xltx, xltm, xls, ods, csv; other formats\n"
        "through LibreOffice when it is installed) sheet by sheet and cell by cell, and writes\n"
        "report.htm, the list of every missing and different value, and visualized.htm, the\n"
        "compared cells drawn as tables, into the output folder. The options below narrow the\n"
        "comparison to one sheet's range, or to rows or columns keyed by identifying values.\n\n"
        "Exit status: 0 when the workbooks hold the same values, 1 when they differ, 2 on an error."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE1"), QStringLiteral("The first workbook."));
    parser.addPositionalArgument(QStringLiteral("FILE2"), QStringLiteral("The workbook to compare it with."));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("Write the two documents into DIR, created when missing (default: the current folder)."),
                                          QStringLiteral("DIR"), QStringLiteral("."));
    const QCommandLineOption timingsOption(QStringLiteral("timings"),
                                           QStringLiteral("Print how long reading, comparing and writing took."));
    parser.addOption(outputOption);
    parser.addOption(timingsOption);
    const RequestOptions requestOptions;
    requestOptions.addTo(parser);
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(parser.errorText() + QStringLiteral(" (see --help)"));
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(parser.helpText()));
        return kSame;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2)
        return fail(QStringLiteral("two workbooks are needed, FILE1 and FILE2 (see --help)"));
    const QString output = parser.value(outputOption);
    if (const QString problem = makeOutputFolder(output); !problem.isEmpty())
        return fail(problem);

    // The documents are written into a private folder inside the output
    // folder (so on the same disk, where a full disk shows while writing) and
    // put in place together from there; nothing is written anywhere else.
    QTemporaryDir staging(QDir(output).filePath(QStringLiteral(".duolex-XXXXXX")));
    if (!staging.isValid())
        return fail(QStringLiteral("the output folder \"%1\" cannot be written: %2")
                        .arg(QDir::toNativeSeparators(output), staging.errorString()));
    setDocumentFolder(staging.path());

    ConsoleNotifier notices;
    setNotifier(&notices);
    OutputFolderDisplay display(output);
    setResultsDisplay(&display);

    auto [request, problem] =
        requestOptions.requestFrom(parser, QDir::toNativeSeparators(QFileInfo(files[0]).absoluteFilePath()),
                                   QDir::toNativeSeparators(QFileInfo(files[1]).absoluteFilePath()));
    if (!problem.isEmpty())
        return fail(problem);

    QElapsedTimer clock;
    clock.start();
    initializeExcelFiles(request.FilePath1, request.FilePath2);
    const double reading = clock.nsecsElapsed() / 1e9;
    if (notices.failed() || !spreadsheetSession().isOpen())
        return kError;
    clock.restart();
    // The narrowed comparisons let their first failure reach this trap.
    ErrorTrap("DuolexDiff", "Compare").run(100, [&] {
        RequestOptions::fillDefaultSpan(request);
        runComparison(request);
    });
    const double comparingAndWriting = clock.nsecsElapsed() / 1e9;
    if (notices.failed())
        return kError;

    const ReportCounts texts = lastPublishedCounts();
    std::printf("%d differences: %d different, %d missing\n", texts.differences(), texts.differentValues,
                texts.missingValues);
    if (parser.isSet(timingsOption))
        std::fprintf(stderr, "reading %.3f s, comparing %.3f s, writing %.3f s\n", reading,
                     comparingAndWriting - lastWritingSeconds(), lastWritingSeconds());
    return texts.differences() > 0 ? kDifferent : kSame;
}

} // namespace
