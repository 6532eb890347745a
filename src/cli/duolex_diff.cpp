// duolex-diff: the comparison without windows. Compares two workbooks, writes
// report.htm and visualized.htm into a folder, or the differences one per
// line (text or JSON), and says whether the workbooks differ. It also lists a
// workbook's cells and serves as git's external diff.
// Exit status: 0 when nothing differs, 1 when something does, 2 on an error
// (as git's external diff: 0 unless an error).
#include "cli/cell_listing.h"
#include "cli/console_notifier.h"
#include "cli/output_folder_display.h"
#include "cli/request_options.h"
#include "common/error_trap.h"
#include "common/failure.h"
#include "engine/comparison_engines.h"
#include "report/difference_lines.h"
#include "report/notice_display.h"
#include "report/report_documents.h"
#include "report/workbook_report.h"
#include "spreadsheet/spreadsheet_session.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <csignal>
#include <filesystem>
#include <system_error>
#include <cstdio>
#include <optional>
#include <tuple>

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

void writeOut(const QByteArray& bytes) { std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout); }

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

int run(int argc, char** argv);

} // namespace

int main(int argc, char** argv)
{
    // A file size limit (ulimit -f) makes a write fail with "the file is too
    // large" instead of ending the tool without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    qInstallMessageHandler(printQtMessage);
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc& error) {
        return fail(describeException(error));
    }
}

namespace {

// What a comparison writes, besides its exit status.
struct Outputs {
    std::optional<DifferenceLines::Format> format;
    bool workbook = false;   // --format xlsx: the differences as a workbook, into outputFile
    QString outputFile;      // the lines (or the workbook) go there, else to stdout
    QString documentsFolder; // the documents go there; empty: none are written
    bool countsLine = true;  // "N differences: ..." on stdout
    bool notices = true;     // the readers' notices, as notes on stderr
    bool timings = false;
    QString header;          // a line before the differences
};

// "/dev/null" stands for a file that does not exist on one side (git's
// external diff, for a workbook added or removed): an empty workbook.
bool isNoFile(const QString& path) { return path == QLatin1String("/dev/null"); }

// Opens both workbooks in `session`; a side that is no file is an empty
// workbook. Returns false, having said why, when either cannot be opened.
bool openWorkbooks(SpreadsheetContext& context, SpreadsheetSession& session, const QString& path1,
                   const QString& path2, ReadOptions options)
{
    if (!isNoFile(path1) && !isNoFile(path2)) {
        initializeExcelFiles(context, session, path1, path2, RunControl::none(), options);
        return session.isOpen();
    }
    try {
        const auto open = [&](std::shared_ptr<SpreadsheetApp>& app, std::shared_ptr<Workbook>& book,
                              const QString& path) {
            app = SpreadsheetApp::create(&context);
            book = app->Workbooks().Open(path, isNoFile(path) ? std::make_shared<WorkbookData>(options.formulas)
                                                              : readWorkbookFile(path, {}, options, context.libreOffice));
        };
        open(session.App1, session.Book1, path1);
        open(session.App2, session.Book2, path2);
    } catch (const Failure& error) {
        fail(error.description());
        return false;
    }
    return true;
}

int compare(SpreadsheetContext& context, ComparisonRequest request, const Outputs& outputs)
{
    // The lines go to a file that replaces the earlier one only when the run
    // succeeded, or straight to stdout.
    std::optional<QSaveFile> linesFile;
    std::optional<WorkbookReport> workbook;
    if (outputs.workbook)
        workbook.emplace(outputs.outputFile);
    if (outputs.format && !outputs.outputFile.isEmpty()) {
        linesFile.emplace(outputs.outputFile);
        if (!linesFile->open(QIODevice::WriteOnly))
            return fail(QStringLiteral("the output file \"%1\" cannot be written: %2")
                            .arg(QDir::toNativeSeparators(outputs.outputFile), linesFile->errorString()));
    }
    std::optional<DifferenceLines> lines;
    if (outputs.format)
        lines.emplace(*outputs.format, [&](const QByteArray& line) {
            if (!linesFile)
                return writeOut(line);
            if (linesFile->write(line) != line.size())
                throw Failure(QStringLiteral("the output file \"%1\" cannot be written: %2")
                                  .arg(QDir::toNativeSeparators(outputs.outputFile), linesFile->errorString()));
        });

    // The documents are written into a private folder inside the output
    // folder (so on the same disk, where a full disk shows while writing) and
    // put in place together from there; nothing is written anywhere else.
    std::optional<QTemporaryDir> staging;
    std::optional<OutputFolderDisplay> display;
    std::optional<ReportDocuments> documents;
    if (!outputs.documentsFolder.isEmpty()) {
        const QString& output = outputs.documentsFolder;
        if (const QString problem = makeOutputFolder(output); !problem.isEmpty())
            return fail(problem);
        staging.emplace(QDir(output).filePath(QStringLiteral(".duolex-XXXXXX")));
        if (!staging->isValid())
            return fail(QStringLiteral("the output folder \"%1\" cannot be written: %2")
                            .arg(QDir::toNativeSeparators(output), staging->errorString()));
        display.emplace(output);
        documents.emplace(DocumentPublishing{staging->path(), &*display, {}});
    }

    QElapsedTimer clock;
    clock.start();
    SpreadsheetSession session;
    if (!openWorkbooks(context, session, request.FilePath1, request.FilePath2, ReadOptions{request.Formulas}))
        return kError;
    const double reading = clock.nsecsElapsed() / 1e9;
    clock.restart();

    if (!outputs.header.isEmpty())
        writeOut(outputs.header.toUtf8() + '\n');
    NoticeDisplay shownNotices(context.reporting);
    ComparisonSummary summary;
    SinkFanOut result{outputs.notices ? &shownNotices : nullptr, lines ? &*lines : nullptr,
                      workbook ? &*workbook : nullptr, documents ? &*documents : nullptr, &summary};
    // A field that does not read, and the narrowed comparisons' first
    // failure, reach this trap.
    ErrorTrap(context.reporting, "DuolexDiff", "Compare").run(100, [&] {
        runComparison(request, session.workbooks(), result, context.reporting);
    });
    const double comparingAndWriting = clock.nsecsElapsed() / 1e9;
    std::fflush(stdout);
    if (!summary.succeeded() || !summary.published())
        return kError;
    if (linesFile && !linesFile->commit())
        return fail(QStringLiteral("the output file \"%1\" cannot be written: %2")
                        .arg(QDir::toNativeSeparators(outputs.outputFile), linesFile->errorString()));

    if (outputs.countsLine)
        std::printf("%s\n", qPrintable(summary.countsLine()));
    if (outputs.timings) {
        const double writing =
            (documents ? documents->writingSeconds() : 0.0) + (workbook ? workbook->writingSeconds() : 0.0);
        std::fprintf(stderr, "reading %.3f s, comparing %.3f s, writing %.3f s\n", reading,
                     comparingAndWriting - writing, writing);
    }
    return summary.differences() > 0 ? kDifferent : kSame;
}

QString absolutePath(const QString& path)
{
    return isNoFile(path) ? path : QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

int run(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("duolex-diff"));
    // What the tool keeps while it runs: its messages go to stderr, and it
    // answers a password question with the password given for the file.
    ConsoleNotifier notices;
    SpreadsheetContext context;
    context.reporting.setNotifier(&notices);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Compares two spreadsheet workbooks (xlsx, xlsm, xltx, xltm, xls, ods, csv; other formats\n"
        "through LibreOffice when it is installed) sheet by sheet and cell by cell, and writes\n"
        "report.htm, the list of every missing and different value, and visualized.htm, the\n"
        "compared cells drawn as tables, into the output folder; or, with --format, one line per\n"
        "difference. The options below narrow the comparison to one sheet's range, or to rows or\n"
        "columns keyed by identifying values.\n\n"
        "  duolex-diff --cells FILE     lists every cell that holds a value (git's textconv)\n"
        "  duolex-diff --git-external-diff PATH OLD OLD-HEX OLD-MODE NEW NEW-HEX NEW-MODE\n"
        "                               compares as git's external diff (exit 0 unless an error)\n\n"
        "Exit status: 0 when the workbooks hold the same values, 1 when they differ, 2 on an error."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE1"), QStringLiteral("The first workbook."));
    parser.addPositionalArgument(QStringLiteral("FILE2"), QStringLiteral("The workbook to compare it with."));
    const QCommandLineOption outputOption(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Write the two documents into DIR, created when missing (default: the current folder, unless "
                       "--format is given)."),
        QStringLiteral("DIR"));
    const QCommandLineOption formatOption(
        QStringLiteral("format"),
        QStringLiteral("Write one line per difference instead of the documents (with -o as well): text, or json "
                       "(an object per line, then a summary object); or xlsx, a workbook of the differences (a "
                       "summary, every difference in a list, each compared sheet drawn), into --output-file."),
        QStringLiteral("FORMAT"));
    const QCommandLineOption outputFileOption(
        QStringLiteral("output-file"), QStringLiteral("Write the --format lines into FILE (default: stdout), or the xlsx workbook."),
        QStringLiteral("FILE"));
    const QCommandLineOption cellsOption(
        QStringLiteral("cells"),
        QStringLiteral("List every cell of FILE that holds a value, one per line: Sheet!A1<TAB>text."),
        QStringLiteral("FILE"));
    const QCommandLineOption gitOption(QStringLiteral("git-external-diff"),
                                       QStringLiteral("Take git's seven arguments of an external diff."));
    const QCommandLineOption timingsOption(QStringLiteral("timings"),
                                           QStringLiteral("Print how long reading, comparing and writing took."));
    // Passwords of encrypted workbooks; scripts rather set DUOLEX_PASSWORD1
    // and DUOLEX_PASSWORD2, which a command line does not show to others.
    const QCommandLineOption password1Option(
        QStringLiteral("password1"),
        QStringLiteral("The password of FILE1, when it is encrypted (default: $DUOLEX_PASSWORD1)."),
        QStringLiteral("PW"));
    const QCommandLineOption password2Option(
        QStringLiteral("password2"),
        QStringLiteral("The password of FILE2, when it is encrypted (default: $DUOLEX_PASSWORD2)."),
        QStringLiteral("PW"));
    parser.addOptions({outputOption, formatOption, outputFileOption, cellsOption, gitOption, timingsOption,
                       password1Option, password2Option});
    const RequestOptions requestOptions;
    requestOptions.addTo(parser);
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(parser.errorText() + QStringLiteral(" (see --help)"));
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(parser.helpText()));
        return kSame;
    }
    const QStringList files = parser.positionalArguments();

    if (parser.isSet(cellsOption)) {
        if (!files.isEmpty())
            return fail(QStringLiteral("--cells lists one workbook, given as its value (see --help)"));
        try {
            writeCellListing(absolutePath(parser.value(cellsOption)), context.libreOffice, stdout,
                             parser.isSet(QStringLiteral("formulas")));
        } catch (const Failure& error) {
            return fail(error.description());
        }
        return std::fflush(stdout) == 0 ? kSame : fail(QStringLiteral("the cells cannot be written to stdout"));
    }

    Outputs outputs;
    outputs.timings = parser.isSet(timingsOption);
    QString file1, file2;
    if (parser.isSet(gitOption)) {
        // git passes the path, then each side's file, hash and mode; an
        // unmerged path comes alone. A difference is no failure to git: only
        // an error exits with other than 0, which stops git's diff there.
        if (files.size() == 1) {
            std::printf("* Unmerged path %s\n", qPrintable(escapedText(files[0], false)));
            return kSame;
        }
        if (files.size() != 7)
            return fail(QStringLiteral("--git-external-diff takes git's seven arguments: PATH OLD-FILE OLD-HEX "
                                       "OLD-MODE NEW-FILE NEW-HEX NEW-MODE"));
        file1 = files[1];
        file2 = files[4];
        const QString path = escapedText(files[0], false);
        outputs.header = QStringLiteral("diff --duolex a/%1 b/%1").arg(path);
        outputs.format = DifferenceLines::Format::Text;
        outputs.countsLine = false;
        outputs.notices = false;
    } else {
        if (files.size() != 2)
            return fail(QStringLiteral("two workbooks are needed, FILE1 and FILE2 (see --help)"));
        file1 = files[0];
        file2 = files[1];
        if (parser.isSet(formatOption)) {
            const QString format = parser.value(formatOption).trimmed().toLower();
            if (format == QLatin1String("text"))
                outputs.format = DifferenceLines::Format::Text;
            else if (format == QLatin1String("json"))
                outputs.format = DifferenceLines::Format::Json;
            else if (format == QLatin1String("xlsx"))
                outputs.workbook = true;
            else
                return fail(
                    QStringLiteral("unknown format \"%1\": it is text, json or xlsx").arg(quotedText(format)));
        }
        if (outputs.workbook && !parser.isSet(outputFileOption))
            return fail(QStringLiteral("--format xlsx writes a workbook: give its name with --output-file FILE.xlsx"));
        if (parser.isSet(outputFileOption) && !outputs.format && !outputs.workbook)
            return fail(QStringLiteral("--output-file takes the lines of --format"));
        // An empty name is no place: the documents or lines would go nowhere
        // said (or to stdout).
        if (parser.isSet(outputOption) && parser.value(outputOption).isEmpty())
            return fail(QStringLiteral("-o (--output) names no folder: give the folder for the documents"));
        if (parser.isSet(outputFileOption) && parser.value(outputFileOption).isEmpty())
            return fail(QStringLiteral("--output-file names no file: give the file for the lines"));
        outputs.outputFile = parser.value(outputFileOption);
        // The documents: with -o, or when no other output is asked for.
        if (parser.isSet(outputOption) || (!outputs.format && !outputs.workbook))
            outputs.documentsFolder = parser.isSet(outputOption) ? parser.value(outputOption) : QStringLiteral(".");
        // The counts line on stdout, unless the lines go there.
        outputs.countsLine = !outputs.format || !outputs.outputFile.isEmpty();
    }

    for (const auto& [number, option, variable] :
         {std::tuple{1, &password1Option, "DUOLEX_PASSWORD1"}, std::tuple{2, &password2Option, "DUOLEX_PASSWORD2"}}) {
        if (parser.isSet(*option))
            notices.setPassword(number, parser.value(*option));
        else if (qEnvironmentVariableIsSet(variable))
            notices.setPassword(number, qEnvironmentVariable(variable));
    }

    auto [request, problem] = requestOptions.requestFrom(parser, absolutePath(file1), absolutePath(file2));
    if (!problem.isEmpty())
        return fail(problem);
    const int status = compare(context, request, outputs);
    if (parser.isSet(gitOption) && status == kDifferent)
        return kSame;
    return status;
}

} // namespace
