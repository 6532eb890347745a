/*
 * Judges one duolex-diff run that compares a workbook with itself: selfComparisonCommand builds
 * the command, and judgeSelfComparison reads the finished child's ending, exit status, standard
 * output and standard error into a verdict. The reading time is taken from standard error whatever
 * the ending. A timeout, signal or failed start decides the verdict before the exit status is
 * looked at. The status then separates equal, self-different and refused runs. errorLine, private
 * to this file, picks the message that crashes and refusals carry.
 */
#include "corpus/self_comparison.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace duolex::corpus {
namespace {

// The tool's own statuses: 0 same, 1 different, 2 error.
constexpr int kSame = 0;
constexpr int kDifferent = 1; // with its summary on standard output
constexpr int kError = 2;

// The first line the tool wrote as its error (notes are not errors).
QString errorLine(const QByteArray& err)
{
    const QString prefix = QStringLiteral("duolex-diff: ");
    const QString note = QStringLiteral("duolex-diff: note: ");
    QString first;
    // Lines with the note prefix or starting with "reading " (the --timings output) are passed
    // over. The first line with the tool's prefix wins, with the prefix stripped; otherwise the
    // first other line is kept. For example, "oops\nduolex-diff: bad zip" gives "bad zip", and an
    // empty stderr gives an empty string.
    for (const QString& line : QString::fromUtf8(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(note) || line.startsWith(QLatin1String("reading ")))
            continue;
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
        if (first.isEmpty())
            first = line;
    }
    return first;
}

} // namespace

QString verdictName(Verdict verdict)
{
    switch (verdict) {
    // Equal is shown as "opened", not "equal"; these words appear in progress lines, files.tsv and
    // the summary.
    case Verdict::Equal: return QStringLiteral("opened");
    case Verdict::SelfDifferent: return QStringLiteral("self-different");
    case Verdict::Refused: return QStringLiteral("refused");
    case Verdict::RefusedUnnamed: return QStringLiteral("refused-unnamed");
    case Verdict::Crashed: return QStringLiteral("crashed");
    case Verdict::Hung: return QStringLiteral("hung");
    }
    // Reached only for a value outside the enumerators, which gets an empty name.
    return {};
}

bool isSound(Verdict verdict) { return verdict == Verdict::Equal || verdict == Verdict::Refused; }

ChildCommand selfComparisonCommand(const QString& duolexDiff, const QString& file, const QString& outputFolder)
{
    // The same path is given as both sides of the comparison. The last two members of the command
    // are left empty.
    return {duolexDiff, {file, file, QStringLiteral("-o"), outputFolder, QStringLiteral("--timings")}, {}, {}};
}

SelfComparison judgeSelfComparison(const ChildOutcome& outcome, const QString& file, const ChildBounds& bounds)
{
    SelfComparison result;
    const QString err = QString::fromUtf8(outcome.err);
    // MultilineOption lets ^ match at the start of any stderr line, and only the first match is
    // used. For example, "reading 0.42 s, ..." gives readingSeconds 0.42; with no such line it
    // stays -1.
    static const QRegularExpression timings(QStringLiteral("^reading ([0-9.]+) s,"),
                                            QRegularExpression::MultilineOption);
    if (const auto match = timings.match(err); match.hasMatch())
        result.readingSeconds = match.captured(1).toDouble();

    switch (outcome.ending) {
    case ChildEnding::TimedOut:
        result.verdict = Verdict::Hung;
        result.message = describeEnding(outcome, bounds);
        return result;
    case ChildEnding::Signalled:
    // A child that never started is also counted as Crashed, with describeEnding's text.
    case ChildEnding::NotStarted:
        result.verdict = Verdict::Crashed;
        result.message = describeEnding(outcome, bounds);
        if (const QString line = errorLine(outcome.err); !line.isEmpty())
            result.message += QStringLiteral(": ") + line;
        return result;
    case ChildEnding::Exited: break;
    }

    if (outcome.exitCode == kSame) {
        result.verdict = Verdict::Equal;
        return result;
    }
    // The count must open the trimmed standard output. For example, "3 differences: ..." gives
    // differences 3 and the whole output as the message.
    static const QRegularExpression summary(QStringLiteral("^([0-9]+) differences: "));
    const QString out = QString::fromUtf8(outcome.out).trimmed();
    const auto counted = summary.match(out);
    if (outcome.exitCode == kDifferent && counted.hasMatch()) {
        result.verdict = Verdict::SelfDifferent;
        result.differences = counted.captured(1).toInt();
        result.message = out;
        return result;
    }
    result.message = errorLine(outcome.err);
    // Any other status, or 1 without the tool's summary (a sanitizer's
    // report also exits with 1), is not the tool's own ending.
    if (outcome.exitCode != kError) {
        result.verdict = Verdict::Crashed;
        result.message = describeEnding(outcome, bounds) +
                         (result.message.isEmpty() ? QString() : QStringLiteral(": ") + result.message);
        return result;
    }
    // Refused only when the message contains the file's bare name without its folder. For example,
    // "cannot open a.xlsx" for /x/a.xlsx counts as Refused; an empty message always gives
    // RefusedUnnamed.
    result.verdict = result.message.contains(QFileInfo(file).fileName()) ? Verdict::Refused : Verdict::RefusedUnnamed;
    return result;
}

} // namespace duolex::corpus
