#pragma once

#include "corpus/bounded_child.h"

#include <QString>

namespace duolex::corpus {

// How one workbook fared when duolex-diff compared it with itself.
enum class Verdict {
    Equal,          // opened, and equal to itself
    SelfDifferent,  // opened, but differences found between the file and itself
    Refused,        // not opened, with a message that names the file
    RefusedUnnamed, // not opened, and the message does not say which file
    Crashed,        // ended by a signal, or an exit status the tool never gives
    Hung,           // still running when its time was up
};

// "opened", "refused", ...: the words the reports and the summary use.
QString verdictName(Verdict verdict);
// Whether the verdict is one a sound reader may give (the file opened and
// equals itself, or it was refused with a message naming it).
bool isSound(Verdict verdict);

struct SelfComparison {
    Verdict verdict = Verdict::Crashed;
    QString message;            // the refusal, or what went wrong
    int differences = 0;        // when SelfDifferent
    double readingSeconds = -1; // from --timings, when it printed them
};

// The duolex-diff command that compares `file` with itself, writing its
// documents into `outputFolder`, timings on.
ChildCommand selfComparisonCommand(const QString& duolexDiff, const QString& file, const QString& outputFolder);

// Reads the outcome of that command.
SelfComparison judgeSelfComparison(const ChildOutcome& outcome, const QString& file, const ChildBounds& bounds);

} // namespace duolex::corpus
