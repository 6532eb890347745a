// corpus_check [FOLDER] [--libreoffice] [--formulas] [--out DIR] [--jobs N] [--match TEXT]
//
// Tries the readers on every workbook of a folder (by default the public
// workbooks in ../shared/real-workbooks/files beside the source tree): each
// file is compared with itself by duolex-diff in a child process of its own,
// bounded in time and memory, so that a crash or a hang stops nothing. With
// --libreoffice, LibreOffice also saves each file as xlsx and the cells where
// its reading and ours differ are listed, grouped by cause. Writes files.tsv
// (one line per file), cells.tsv (with --libreoffice) and summary.txt into the
// output folder, and prints the summary. With --formulas the self-comparisons
// read and compare the formulas too.
#include "corpus/bounded_child.h"
#include "corpus/cell_comparison.h"
#include "corpus/formula_cells.h"
#include "corpus/self_comparison.h"

#include "common/failure.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>
#include <algorithm>
#include <cstdio>

using namespace duolex;
using namespace duolex::corpus;

namespace {

// Time bound for converting one file alone, after a batch did not produce it.
constexpr int kConversionSeconds = 120;
// Records are taken 20 at a time, but files whose self-comparison did not open are left out, so a
// batch can hold fewer than 20 files.
constexpr std::size_t kBatchSize = 20;

// One record per workbook, at the same index as its self-comparison command. run keeps the time
// and memory figures, but its output buffers are cleared.
struct FileRecord {
    QString path;
    QString name;
    QString format;
    ChildOutcome run;
    SelfComparison self;
    bool checkedByLibreOffice = false;
    QString libreOfficeStatus; // "compared", "not converted: ...", "skipped: ..."
    // Counts every difference by cause, including sheet-level ones that have no cell;
    // differingCells counts cells only.
    QMap<Cause, int> causes;
    int differingCells = 0;
    // The part of differingCells whose cause is flagged libreOfficesOwn; the summary subtracts it
    // to get the cells to look at.
    int libreOfficesOwnCells = 0;
};

// Tabs and line breaks become spaces, so that a name or message cannot split a TSV row or add
// columns.
QString field(QString text)
{
    for (QChar c : {QLatin1Char('\t'), QLatin1Char('\n'), QLatin1Char('\r')})
        text.replace(c, QLatin1Char(' '));
    return text;
}

// A text over 200 characters keeps its first 200 plus "...", so 250 characters become 203.
QString clipped(const QString& text) { return text.size() > 200 ? text.left(200) + QStringLiteral("...") : text; }

// For example, 1536 KB prints as "1.5".
QString megabytes(long long kilobytes) { return QString::number(kilobytes / 1024.0, 'f', 1); }

void print(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    // Flushed after every line, so progress shows at once even when standard output is piped.
    std::fflush(stdout);
}

QString firstLine(const QByteArray& bytes)
{
    // Used for cell_dump's stderr; returns the first non-blank line, trimmed, or an empty string.
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    return {};
}

// LibreOffice's own error line ("Error: source file could not be loaded"),
// else its last line.
QString errorLine(const QByteArray& output)
{
    QString last;
    for (const QString& line : QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A line starting with "Error" wins even when other lines follow it. Callers pass stderr
        // followed by stdout.
        if (line.startsWith(QLatin1String("Error")))
            return line.trimmed();
        if (!line.trimmed().isEmpty())
            last = line.trimmed();
    }
    return last;
}

// LibreOffice's reading: each file saved as xlsx by LibreOffice, from a copy
// in a private folder, with one profile for all. Files go to LibreOffice a
// batch at a time, which spares a start for each; a file a batch did not
// convert is tried again alone, for its own message.
class LibreOfficeCheck {
public:
    // work_ is built from folder_.path(), which works only because folder_ is declared before
    // work_. Reordering the members would read a temporary folder not yet created.
    LibreOfficeCheck(const QString& soffice, const QString& cellDump, const ChildBounds& bounds)
        : soffice_(soffice), cellDump_(cellDump), bounds_(bounds), work_(folder_.path())
    {
        // "in" holds the numbered copies, and "out" is where LibreOffice writes its xlsx files.
        work_.mkpath(QStringLiteral("in"));
        work_.mkpath(QStringLiteral("out"));
    }

    // Converts the files; each record's converted file, or why there is none.
    std::vector<QString> convert(const std::vector<FileRecord*>& batch)
    {
        // copies[k] and converted[k] line up with batch[k], and the returned vector keeps that
        // order.
        std::vector<QString> copies;
        std::vector<QString> converted;
        for (std::size_t k = 0; k < batch.size(); ++k) {
            // Numbered copies: two files of one name but for the extension
            // would otherwise be saved as one.
            copies.push_back(work_.filePath(QStringLiteral("in/%1.%2").arg(k).arg(QFileInfo(batch[k]->name).suffix())));
            converted.push_back(work_.filePath(QStringLiteral("out/%1.xlsx").arg(k)));
            // Leftovers from an earlier batch are removed first, because the existence of
            // out/k.xlsx is the only sign that a conversion worked.
            QFile::remove(copies.back());
            QFile::remove(converted.back());
            // A file that cannot be copied gets its status here. It has no copy, so it is left out
            // of both the batch and the retry.
            if (!QFile::copy(batch[k]->path, copies.back()))
                batch[k]->libreOfficeStatus = QStringLiteral("not converted: the file cannot be copied");
        }
        QStringList all;
        for (const QString& copy : copies)
            if (QFileInfo::exists(copy))
                all << copy;
        // With a single copy the batch run is skipped, and the loop below converts it alone under
        // the shorter 120 s bound.
        if (all.size() > 1)
            runLibreOffice(all, kBatchSeconds);
        for (std::size_t k = 0; k < batch.size(); ++k) {
            // Files the batch converted, and files never copied, need no retry.
            if (QFileInfo::exists(converted[k]) || !QFileInfo::exists(copies[k]))
                continue;
            const ChildOutcome alone = runLibreOffice({copies[k]}, kConversionSeconds);
            if (!QFileInfo::exists(converted[k])) {
                ChildBounds used;
                used.seconds = kConversionSeconds;
                // If LibreOffice exited, its own error line explains the failure; otherwise
                // describeEnding reports the timeout or signal against a bounds that sets only the
                // seconds.
                QString why = alone.ending == ChildEnding::Exited ? errorLine(alone.err + alone.out)
                                                                  : describeEnding(alone, used);
                batch[k]->libreOfficeStatus =
                    QStringLiteral("not converted: ") + (why.isEmpty() ? QStringLiteral("no file written") : why);
            }
        }
        for (const QString& copy : copies)
            QFile::remove(copy);
        // An empty entry means not converted; the record's status has already been set above.
        for (QString& file : converted)
            if (!QFileInfo::exists(file))
                file.clear();
        return converted;
    }

    // Reads the file and LibreOffice's xlsx of it, fills the record, and
    // writes the differing cells to `cells` as TSV lines.
    void compare(FileRecord& record, const QString& converted, QTextStream& cells)
    {
        // Both dump files are reused for every record and removed once read.
        const QString oursDump = work_.filePath(QStringLiteral("ours.txt"));
        const QString theirsDump = work_.filePath(QStringLiteral("libreoffice.txt"));
        const auto dump = [&](const QString& file, const QString& output, CellDump& into) -> QString {
            // The third member of the command names the file that is read back below. Any ending
            // other than a clean exit with status 0 returns a message; an empty return means
            // success.
            const ChildOutcome run = runBounded({cellDump_, {QStringLiteral("--types"), file}, output, {}}, bounds_);
            if (run.ending != ChildEnding::Exited || run.exitCode != 0)
                return describeEnding(run, bounds_) + QStringLiteral(": ") + firstLine(run.err);
            QFile input(output);
            if (!input.open(QIODevice::ReadOnly))
                return QStringLiteral("the cells printed cannot be read back");
            into = parseCellDump(input);
            return {};
        };
        CellDump ours;
        CellDump theirs;
        QString problem = dump(record.path, oursDump, ours);
        if (!problem.isEmpty()) {
            record.libreOfficeStatus = QStringLiteral("skipped: our reading failed: ") + problem;
            return;
        }
        problem = dump(converted, theirsDump, theirs);
        std::vector<QSet<QString>> formulas;
        // If formulaCells fails, formulas stays empty and the comparison goes ahead without it.
        try {
            formulas = formulaCells(converted);
        } catch (const Failure&) {
        }
        // Removed before the problem check, so the dumps are cleaned up on both paths.
        QFile::remove(oursDump);
        QFile::remove(theirsDump);
        if (!problem.isEmpty()) {
            record.libreOfficeStatus = QStringLiteral("skipped: LibreOffice's xlsx unreadable: ") + problem;
            return;
        }

        record.checkedByLibreOffice = true;
        record.libreOfficeStatus = QStringLiteral("compared");
        for (const CellDifference& difference : compareDumps(ours, theirs, formulas)) {
            ++record.causes[difference.cause];
            const CauseInfo& info = causeInfo(difference.cause);
            // Sheet-level differences are counted in causes but are not counted as cells and are
            // not written to cells.tsv.
            if (difference.cell.isEmpty())
                continue; // a sheet's own line, not a cell
            ++record.differingCells;
            if (info.libreOfficesOwn)
                ++record.libreOfficesOwnCells;
            // The columns follow the header that main writes first.
            cells << field(record.name) << '\t' << field(difference.sheetName) << '\t' << difference.cell << '\t'
                  << info.key << '\t' << difference.ours.kind << '\t' << field(clipped(difference.ours.text)) << '\t'
                  << difference.libreOffice.kind << '\t' << field(clipped(difference.libreOffice.text)) << '\n';
        }
    }

private:
    // Bound for a whole batch of up to 20 files in one LibreOffice run.
    static constexpr int kBatchSeconds = 600;

    ChildOutcome runLibreOffice(const QStringList& files, int seconds)
    {
        ChildBounds bounds;
        bounds.seconds = seconds;
        bounds.addressSpaceBytes = 0;
        bounds.niceness = 10;
        // LibreOffice takes the profile location as a file URL. The single profile inside the
        // temporary folder is shared by every run of this check.
        const QString profile = QUrl::fromLocalFile(work_.filePath(QStringLiteral("profile"))).toString();
        const ChildOutcome outcome = runBounded(
            {soffice_,
             QStringList{QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                         QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                         QStringLiteral("--outdir"), work_.filePath(QStringLiteral("out"))} +
                 files,
             {},
             {}},
            bounds);
        // A LibreOffice killed leaves its profile locked.
        if (outcome.ending != ChildEnding::Exited)
            QFile::remove(work_.filePath(QStringLiteral("profile/user/.lock")));
        return outcome;
    }

    QString soffice_;
    QString cellDump_;
    ChildBounds bounds_;
    QTemporaryDir folder_;
    QDir work_;
};

QString causeList(const QMap<Cause, int>& causes)
{
    QStringList parts;
    // QMap iterates in Cause order, giving for example "a=3;b=1"; a record with no causes gives an
    // empty string.
    for (auto it = causes.cbegin(); it != causes.cend(); ++it)
        parts << QStringLiteral("%1=%2").arg(QString::fromLatin1(causeInfo(it.key()).key)).arg(it.value());
    return parts.join(QLatin1Char(';'));
}

QString progressLine(const FileRecord& record)
{
    QString line = QStringLiteral("%1\t%2\t%3 s\t%4 MB")
                       .arg(record.name, verdictName(record.self.verdict))
                       .arg(record.run.seconds, 0, 'f', 2)
                       .arg(megabytes(record.run.peakKilobytes));
    if (!record.self.message.isEmpty())
        line += QLatin1Char('\t') + record.self.message;
    return line;
}

void writeSummary(QTextStream& out, const std::vector<FileRecord>& records, const QString& folder,
                  const ChildBounds& bounds, bool libreOffice)
{
    // The order in which counts are printed, both in total and per format.
    const Verdict verdicts[] = {Verdict::Equal,   Verdict::Refused, Verdict::RefusedUnnamed,
                                Verdict::Crashed, Verdict::Hung,    Verdict::SelfDifferent};
    out << "Workbooks: " << records.size() << " in " << folder << " (each within " << bounds.seconds << " s and "
        << bounds.addressSpaceBytes / (1 << 20) << " MB)\n";
    QStringList counts;
    for (Verdict verdict : verdicts) {
        // Verdicts with a count of zero are still listed in this line, unlike in the per-format
        // lines below.
        const auto n = std::count_if(records.begin(), records.end(),
                                     [&](const FileRecord& r) { return r.self.verdict == verdict; });
        counts << QStringLiteral("%1 %2").arg(verdictName(verdict)).arg(n);
    }
    out << counts.join(QStringLiteral(", ")) << "\n";

    // Formats are lowercase suffixes, which QMap keeps in alphabetical order.
    QMap<QString, QMap<Verdict, int>> byFormat;
    for (const FileRecord& r : records)
        ++byFormat[r.format][r.self.verdict];
    for (auto it = byFormat.cbegin(); it != byFormat.cend(); ++it) {
        QStringList parts;
        for (Verdict verdict : verdicts)
            if (it.value().value(verdict))
                parts << QStringLiteral("%1 %2").arg(verdictName(verdict)).arg(it.value().value(verdict));
        out << "  " << it.key() << ": " << parts.join(QStringLiteral(", ")) << "\n";
    }

    // Files that opened equal are never listed by name; the other verdicts are listed starting
    // with crashed.
    for (Verdict verdict :
         {Verdict::Crashed, Verdict::Hung, Verdict::SelfDifferent, Verdict::RefusedUnnamed, Verdict::Refused}) {
        bool first = true;
        for (const FileRecord& r : records) {
            if (r.self.verdict != verdict)
                continue;
            if (first)
                out << "\n" << verdictName(verdict) << ":\n";
            first = false;
            out << "  " << r.name << ": " << r.self.message << "\n";
        }
    }

    // stable_sort in descending order keeps the name order among ties, since records follow the
    // sorted directory listing. Only the first 10 are shown.
    const auto top = [&](const char* title, auto key, auto show) {
        std::vector<const FileRecord*> sorted;
        for (const FileRecord& r : records)
            sorted.push_back(&r);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const FileRecord* a, const FileRecord* b) { return key(*a) > key(*b); });
        out << "\n" << title << ":\n";
        for (std::size_t i = 0; i < sorted.size() && i < 10; ++i)
            out << "  " << show(*sorted[i]) << "  " << sorted[i]->name << "\n";
    };
    top(
        "Slowest (self-comparison, wall time)", [](const FileRecord& r) { return r.run.seconds; },
        [](const FileRecord& r) { return QStringLiteral("%1 s").arg(r.run.seconds, 7, 'f', 2); });
    top(
        "Biggest (peak memory)", [](const FileRecord& r) { return r.run.peakKilobytes; },
        [](const FileRecord& r) { return QStringLiteral("%1 MB").arg(megabytes(r.run.peakKilobytes), 7); });

    if (!libreOffice)
        return;
    int compared = 0;
    QMap<QString, int> statuses;
    QMap<Cause, int> cells;
    QMap<Cause, int> files;
    for (const FileRecord& r : records) {
        // Adds 0 or 1.
        compared += r.checkedByLibreOffice;
        if (!r.checkedByLibreOffice)
            ++statuses[r.libreOfficeStatus.section(QLatin1Char(':'), 0, 0)];
        for (auto it = r.causes.cbegin(); it != r.causes.cend(); ++it) {
            cells[it.key()] += it.value();
            ++files[it.key()];
        }
    }
    out << "\nLibreOffice: " << compared << " files converted and compared";
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
        out << ", " << it.value() << " " << it.key();
    out << "\n";
    for (const FileRecord& r : records)
        if (!r.checkedByLibreOffice && !r.libreOfficeStatus.startsWith(QLatin1String("skipped: ours")))
            out << "  " << r.name << ": " << r.libreOfficeStatus << "\n";
    out << "\nDiffering cells by cause (cells, files):\n";
    int total = 0;
    int own = 0;
    // Causes are shown in allCauses order, and causes with no entries are omitted.
    for (Cause cause : allCauses()) {
        if (!cells.value(cause))
            continue;
        const CauseInfo& info = causeInfo(cause);
        out << QStringLiteral("  %1 %2  %3: %4%5\n")
                   .arg(cells.value(cause), 8)
                   .arg(files.value(cause), 5)
                   .arg(QString::fromLatin1(info.key), QString::fromLatin1(info.description),
                        info.libreOfficesOwn ? QStringLiteral(" [LibreOffice's own]") : QString());
        // SheetName entries count sheet lines, not cells, so they are shown but kept out of the
        // totals.
        const bool sheetLine = cause == Cause::SheetName;
        if (!sheetLine) {
            total += cells.value(cause);
            own += info.libreOfficesOwn ? cells.value(cause) : 0;
        }
    }
    out << "  " << total << " cells in all, " << own << " of them LibreOffice's own doing, " << total - own
        << " to look at\n";

    // Only files with cells that are not LibreOffice's own are ranked, by that remainder, with the
    // top 25 shown.
    std::vector<const FileRecord*> sorted;
    for (const FileRecord& r : records)
        if (r.differingCells > r.libreOfficesOwnCells)
            sorted.push_back(&r);
    std::stable_sort(sorted.begin(), sorted.end(), [](const FileRecord* a, const FileRecord* b) {
        return a->differingCells - a->libreOfficesOwnCells > b->differingCells - b->libreOfficesOwnCells;
    });
    out << "\nFiles with the most cells to look at (" << sorted.size() << " files):\n";
    for (std::size_t i = 0; i < sorted.size() && i < 25; ++i)
        out << QStringLiteral("  %1  %2  %3\n")
                   .arg(sorted[i]->differingCells - sorted[i]->libreOfficesOwnCells, 6)
                   .arg(sorted[i]->name, causeList(sorted[i]->causes));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Compares every workbook of FOLDER with itself through duolex-diff, each in a bounded child process,\n"
        "and with --libreoffice also with LibreOffice's reading of it. Writes files.tsv, cells.tsv and\n"
        "summary.txt into the output folder and prints the summary."));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("FOLDER"),
        QStringLiteral("The workbooks (default: ../shared/real-workbooks/files beside the sources)."));
    const QCommandLineOption libreOfficeOption(QStringLiteral("libreoffice"),
                                               QStringLiteral("Also compare with LibreOffice's reading (slow)."));
    const QCommandLineOption outOption(QStringLiteral("out"),
                                       QStringLiteral("The output folder (default: corpus-check)."),
                                       QStringLiteral("DIR"), QStringLiteral("corpus-check"));
    const QCommandLineOption jobsOption(QStringLiteral("jobs"),
                                        QStringLiteral("Self-comparisons run at once (default 1)."),
                                        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption matchOption(
        QStringLiteral("match"), QStringLiteral("Only files whose name contains TEXT."), QStringLiteral("TEXT"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Time bound per file (default 30)."), QStringLiteral("N"),
                                           QStringLiteral("30"));
    const QCommandLineOption memoryOption(QStringLiteral("memory-mb"),
                                          QStringLiteral("Address-space bound per file (default 1536)."),
                                          QStringLiteral("N"), QStringLiteral("1536"));
    const QCommandLineOption formulasOption(QStringLiteral("formulas"),
                                            QStringLiteral("Compare each file's formulas with themselves too."));
    parser.addOptions(
        {libreOfficeOption, formulasOption, outOption, jobsOption, matchOption, secondsOption, memoryOption});
    parser.process(application);
    // Set up before any child starts; terminationRequested() is checked later to stop early.
    endChildrenOnTermination();

    // The default folder comes from DUOLEX_SOURCE_DIR, which is fixed when the tool is built.
    const QString folder = parser.positionalArguments().value(
        0, QDir::cleanPath(QStringLiteral(DUOLEX_SOURCE_DIR "/../shared/real-workbooks/files")));
    // duolex-diff and cell_dump are expected in the same folder as this program.
    const QDir programs(QCoreApplication::applicationDirPath());
    const QString duolexDiff = programs.filePath(QStringLiteral("duolex-diff"));
    const QString cellDump = programs.filePath(QStringLiteral("cell_dump"));
    ChildBounds bounds;
    bounds.seconds = parser.value(secondsOption).toInt();
    // MB are turned into bytes by shifting left 20 bits; for example, 1536 becomes 1610612736.
    bounds.addressSpaceBytes = parser.value(memoryOption).toLongLong() << 20;

    // Names are sorted by name, and files.tsv and the summary keep that order. --match is a
    // case-sensitive substring filter.
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    names.removeAll(QStringLiteral("MANIFEST.tsv"));
    if (parser.isSet(matchOption))
        names = names.filter(parser.value(matchOption));
    if (names.isEmpty()) {
        std::fprintf(stderr, "corpus_check: no workbooks in \"%s\"\n", qPrintable(folder));
        // Status 2 marks a setup error before any file has been checked.
        return 2;
    }
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    const bool libreOffice = parser.isSet(libreOfficeOption);
    if (libreOffice && soffice.isEmpty()) {
        std::fprintf(stderr, "corpus_check: --libreoffice needs soffice on PATH\n");
        return 2;
    }
    const QString outFolder = parser.value(outOption);
    if (!QDir().mkpath(outFolder)) {
        std::fprintf(stderr, "corpus_check: cannot create \"%s\"\n", qPrintable(outFolder));
        return 2;
    }

    // records[i] and commands[i] refer to the same file; the callback's index relies on this.
    std::vector<FileRecord> records(names.size());
    std::vector<ChildCommand> commands;
    QTemporaryDir documents;
    for (qsizetype i = 0; i < names.size(); ++i) {
        FileRecord& record = records[i];
        record.name = names[i];
        record.path = QDir(folder).absoluteFilePath(names[i]);
        record.format = QFileInfo(names[i]).suffix().toLower();
        // Each file writes into its own numbered folder, so runs going on at once cannot overwrite
        // each other. The folder is removed as soon as its run is judged.
        const QString output = QDir(documents.path()).filePath(QString::number(i));
        QDir().mkpath(output);
        commands.push_back(selfComparisonCommand(duolexDiff, record.path, output));
        if (parser.isSet(formulasOption))
            commands.back().arguments << QStringLiteral("--formulas");
    }
    std::size_t finished = 0;
    runBounded(commands, bounds, parser.value(jobsOption).toInt(), [&](std::size_t index, ChildOutcome outcome) {
        FileRecord& record = records[index];
        // The verdict is judged before the outcome is moved. The output buffers are then dropped,
        // so the records do not keep every child's text.
        record.self = judgeSelfComparison(outcome, record.path, bounds);
        record.run = std::move(outcome);
        record.run.out.clear();
        record.run.err.clear();
        QDir(QDir(documents.path()).filePath(QString::number(index))).removeRecursively();
        // finished counts completions, so with --jobs above 1 the numbers may not follow name
        // order.
        print(QStringLiteral("[%1/%2] ").arg(++finished).arg(records.size()) + progressLine(record));
    });

    QFile cellsFile(QDir(outFolder).filePath(QStringLiteral("cells.tsv")));
    // The LibreOffice pass is skipped if termination has already been requested.
    if (libreOffice && !terminationRequested()) {
        if (!cellsFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "corpus_check: cannot write \"%s\"\n", qPrintable(cellsFile.fileName()));
            return 2;
        }
        QTextStream cells(&cellsFile);
        cells << "file\tsheet\tcell\tcause\tour_kind\tour_text\tlo_kind\tlo_text\n";
        LibreOfficeCheck check(soffice, cellDump, bounds);
        std::size_t done = 0;
        // Walks the records 20 at a time. Only files that opened, equal or self-different, are
        // sent to LibreOffice.
        for (std::size_t first = 0; first < records.size() && !terminationRequested(); first += kBatchSize) {
            std::vector<FileRecord*> batch;
            for (std::size_t i = first; i < records.size() && i < first + kBatchSize; ++i) {
                FileRecord& record = records[i];
                if (record.self.verdict != Verdict::Equal && record.self.verdict != Verdict::SelfDifferent)
                    record.libreOfficeStatus = QStringLiteral("skipped: ours ") + verdictName(record.self.verdict);
                else
                    batch.push_back(&record);
            }
            const std::vector<QString> converted = check.convert(batch);
            for (std::size_t k = 0; k < batch.size(); ++k)
                if (!converted[k].isEmpty()) {
                    check.compare(*batch[k], converted[k], cells);
                    // Each converted xlsx is removed once compared, so out/ holds at most one
                    // batch.
                    QFile::remove(converted[k]);
                }
            // Prints every record of the slice, including skipped ones, so done reaches
            // records.size().
            for (std::size_t i = first; i < records.size() && i < first + kBatchSize; ++i) {
                const FileRecord& record = records[i];
                print(QStringLiteral("[%1/%2] %3\tLibreOffice: %4\t%5 cells\t%6")
                          .arg(++done)
                          .arg(records.size())
                          .arg(record.name, record.libreOfficeStatus)
                          .arg(record.differingCells)
                          .arg(causeList(record.causes)));
            }
            // Flushed after each batch, so cells.tsv keeps the finished batches if the run is
            // stopped later.
            cells.flush();
        }
    }
    if (terminationRequested()) {
        std::fprintf(stderr, "corpus_check: interrupted\n");
        // Status 130 after an interruption; files.tsv and summary.txt are not written.
        return 130;
    }

    QFile filesFile(QDir(outFolder).filePath(QStringLiteral("files.tsv")));
    QFile summaryFile(QDir(outFolder).filePath(QStringLiteral("summary.txt")));
    if (!filesFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !summaryFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "corpus_check: cannot write into \"%s\"\n", qPrintable(outFolder));
        return 2;
    }
    QTextStream files(&filesFile);
    // The LibreOffice columns are added only with --libreoffice, in both the header and the rows.
    files << "file\tformat\toutcome\tseconds\treading_s\tpeak_mb\tself_differences\tmessage";
    if (libreOffice)
        files << "\tlo_status\tlo_cells\tlo_own_cells\tlo_causes";
    files << "\n";
    for (const FileRecord& r : records) {
        files << field(r.name) << '\t' << r.format << '\t' << verdictName(r.self.verdict) << '\t'
              << QString::number(r.run.seconds, 'f', 3) << '\t'
              << (r.self.readingSeconds >= 0 ? QString::number(r.self.readingSeconds, 'f', 3) : QString()) << '\t'
              << megabytes(r.run.peakKilobytes) << '\t' << r.self.differences << '\t' << field(r.self.message);
        if (libreOffice)
            files << '\t' << field(r.libreOfficeStatus) << '\t' << r.differingCells << '\t' << r.libreOfficesOwnCells
                  << '\t' << causeList(r.causes);
        files << "\n";
    }
    // The summary is built once in a string, so summary.txt and standard output get the same text.
    QString summary;
    QTextStream summaryText(&summary);
    writeSummary(summaryText, records, folder, bounds, libreOffice);
    summaryText.flush();
    QTextStream(&summaryFile) << summary;
    std::printf("\n%s", qPrintable(summary));
    return 0;
}
