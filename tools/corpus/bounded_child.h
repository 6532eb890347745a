#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <vector>

namespace duolex::corpus {

// What one child may spend. A child that runs longer is killed with all it
// started; one that asks for more address space is refused the memory (and
// usually ends with an allocation failure of its own).
struct ChildBounds {
    int seconds = 30;
    long long addressSpaceBytes = 1536LL << 20; // 0: none
    int niceness = 0;                           // added to the parent's
};

struct ChildCommand {
    QString program;
    QStringList arguments;
    // Standard output goes to this file when set, instead of being captured
    // (for outputs too large to hold twice).
    QString outputFile;
    // Extra environment entries, "NAME=value".
    QStringList environment;
};

enum class ChildEnding { Exited, Signalled, TimedOut, NotStarted };

struct ChildOutcome {
    ChildEnding ending = ChildEnding::NotStarted;
    int exitCode = -1; // when Exited
    int signal = 0;    // when Signalled
    double seconds = 0;
    long long peakKilobytes = 0; // the child's own peak resident size
    QByteArray out;              // empty when it went to outputFile
    QByteArray err;
};

// Runs each command in a child process of its own, at most `parallel` at a
// time, each within `bounds`; `done` is called in this process as each ends,
// with the command's index, in the order they end.
void runBounded(const std::vector<ChildCommand>& commands, const ChildBounds& bounds, int parallel,
                const std::function<void(std::size_t, ChildOutcome)>& done);

ChildOutcome runBounded(const ChildCommand& command, const ChildBounds& bounds);

// From now on SIGINT and SIGTERM end the children running (with all they
// started) and start no more: runBounded returns, and the caller, seeing
// terminationRequested(), stops too. Without this, a child would outlive
// the interrupted caller unbounded, each being in a process group of its own.
void endChildrenOnTermination();
bool terminationRequested();

// "exited 3", "killed by signal 11 (Segmentation fault)", "still running after 30 s", ...
QString describeEnding(const ChildOutcome& outcome, const ChildBounds& bounds);

} // namespace duolex::corpus
