/*
 * Runs commands as child processes under a time limit, an address-space limit and a niceness,
 * several at once, and reports how each ended. prepare builds every argument and environment
 * string before fork. start forks and execs with standard output and error sent to unnamed
 * temporary files, and a pipe tells the parent whether exec failed. runBounded polls the running
 * children every 5 ms, kills the process group of any child past its time, and reaps ended
 * children with their resource usage; finish then reads the captured files back into a
 * ChildOutcome. A SIGINT or SIGTERM handler only sets a flag, which the polling loop checks on
 * each pass.
 */
#include "corpus/bounded_child.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace duolex::corpus {
namespace {

// Captured streams beyond this are cut: enough for any message.
constexpr qint64 kCapturedLimit = 64LL << 20;

// Written only by noteTermination, a signal handler, and read by runBounded and
// terminationRequested; a volatile sig_atomic_t is the type the C standard lets a handler write.
volatile std::sig_atomic_t terminating = 0;

void noteTermination(int) { terminating = 1; }

// Gives a read-write descriptor to a file with no name in the temporary folder, so nothing stays
// on disk however the run ends. If the file system refuses O_TMPFILE, a named file is made and
// unlinked at once, leaving the descriptor as the only way to it; -1 when both fail.
int anonymousFile()
{
    const QByteArray folder = QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    QByteArray pattern = folder + "/corpus-child-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(pattern.constData());
    return fd;
}

// The child wrote through a descriptor sharing this file offset, so the offset is at the end and
// must return to 0 first. The last chunk can pass kCapturedLimit by up to 64 KiB. A write-only
// descriptor, as for an outputFile, fails the read and gives an empty array.
QByteArray readBack(int fd)
{
    QByteArray bytes;
    if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        return bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // Handlers are installed without SA_RESTART, so read can be interrupted; retrying keeps
        // the rest of the output.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, got);
        if (bytes.size() >= kCapturedLimit)
            break;
    }
    return bytes;
}

// Everything the child needs, made before fork: after it only system calls run.
struct Prepared {
    QByteArray program;
    std::vector<QByteArray> argumentBytes;
    // Pointers into argumentBytes ending with the null pointer execve requires; they are taken
    // only after argumentBytes is complete, so no later growth moves the bytes they point to.
    std::vector<char*> argv;
    std::vector<QByteArray> environmentBytes;
    std::vector<char*> envp;
};

// execve does not search PATH, so a bare name is looked up here and the found path also becomes
// argv[0]; a name not found is passed as it stands and execve's failure comes back through start.
Prepared prepare(const ChildCommand& command)
{
    Prepared p;
    QString program = command.program;
    if (!program.contains(QLatin1Char('/'))) {
        const QString found = QStandardPaths::findExecutable(program);
        if (!found.isEmpty())
            program = found;
    }
    p.program = QFile::encodeName(program);
    p.argumentBytes.push_back(p.program);
    for (const QString& argument : command.arguments)
        p.argumentBytes.push_back(QFile::encodeName(argument));
    for (QByteArray& bytes : p.argumentBytes)
        p.argv.push_back(bytes.data());
    p.argv.push_back(nullptr);

    // An inherited entry is dropped when an extra entry starts with its "NAME=" prefix: inherited
    // LANG=C and extra LANG=en_US.UTF-8 leave only the latter, appended after the inherited
    // entries.
    for (char** entry = environ; *entry; ++entry) {
        const QByteArray existing(*entry);
        const QByteArray name = existing.left(existing.indexOf('=') + 1);
        bool replaced = false;
        for (const QString& extra : command.environment)
            replaced = replaced || extra.toLocal8Bit().startsWith(name);
        if (!replaced)
            p.environmentBytes.push_back(existing);
    }
    for (const QString& extra : command.environment)
        p.environmentBytes.push_back(extra.toLocal8Bit());
    for (QByteArray& bytes : p.environmentBytes)
        p.envp.push_back(bytes.data());
    p.envp.push_back(nullptr);
    return p;
}

struct Running {
    std::size_t index = 0;
    pid_t pid = -1;
    int outFd = -1;
    int errFd = -1;
    QElapsedTimer clock;
    bool killed = false;
};

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Starts the child; on failure says why in `failure`.
bool start(const ChildCommand& command, const ChildBounds& bounds, Running& running, QByteArray& failure)
{
    Prepared p = prepare(command);
    // With /dev/null as standard input, a child that reads input sees end of file instead of
    // waiting.
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    running.outFd = command.outputFile.isEmpty() ? anonymousFile()
                                                 : ::open(QFile::encodeName(command.outputFile).constData(),
                                                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    running.errFd = anonymousFile();
    // The report pipe is close-on-exec: a successful execve closes the child's write end and the
    // parent reads end of file, while a failed one writes errno into it.
    int report[2];
    if (input < 0 || running.outFd < 0 || running.errFd < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
        failure = QByteArray("cannot set up the child: ") + std::strerror(errno);
        if (input >= 0)
            ::close(input);
        closeFd(running.outFd);
        closeFd(running.errFd);
        return false;
    }

    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child: its own process group, so that a kill reaches all it starts.
        ::setpgid(0, 0);
        if (bounds.niceness > 0)
            (void)!::nice(bounds.niceness);
        // Soft and hard limit are equal, so the child cannot raise it again.
        if (bounds.addressSpaceBytes > 0) {
            const rlimit limit{rlim_t(bounds.addressSpaceBytes), rlim_t(bounds.addressSpaceBytes)};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::dup2(input, 0);
        ::dup2(running.outFd, 1);
        ::dup2(running.errFd, 2);
        ::execve(p.program.constData(), p.argv.data(), p.envp.data());
        // Reached only when execve failed; 127 is the shell's code for a command that could not be
        // run.
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(input);
    ::close(report[1]);
    if (pid < 0) {
        failure = QByteArray("cannot start a process: ") + std::strerror(errno);
        ::close(report[0]);
        closeFd(running.outFd);
        closeFd(running.errFd);
        return false;
    }
    ::setpgid(pid, pid);
    // setpgid runs in both processes, so the group exists before any kill of -pid, whichever
    // process runs first. The parent's write end was closed above; otherwise the read below would
    // block after a successful exec.
    running.pid = pid;
    running.clock.start();
    int error = 0;
    ssize_t got;
    do
        got = ::read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // A full errno means execve failed; the child has exited with 127 and is reaped here.
    if (got == sizeof error) {
        ::waitpid(pid, nullptr, 0);
        failure = "cannot run " + p.program + ": " + std::strerror(error);
        closeFd(running.outFd);
        closeFd(running.errFd);
        return false;
    }
    return true;
}

// A child killed for time also ends by SIGKILL, so killed is checked first and gives TimedOut
// rather than Signalled. seconds runs until reaping, which can be up to one 5 ms poll late.
ChildOutcome finish(Running& running, int status, const rusage& usage)
{
    ChildOutcome outcome;
    outcome.seconds = running.clock.nsecsElapsed() / 1e9;
    outcome.peakKilobytes = usage.ru_maxrss;
    if (running.killed) {
        outcome.ending = ChildEnding::TimedOut;
    } else if (WIFSIGNALED(status)) {
        outcome.ending = ChildEnding::Signalled;
        outcome.signal = WTERMSIG(status);
    } else {
        outcome.ending = ChildEnding::Exited;
        outcome.exitCode = WEXITSTATUS(status);
    }
    outcome.out = readBack(running.outFd);
    outcome.err = readBack(running.errFd);
    closeFd(running.outFd);
    closeFd(running.errFd);
    return outcome;
}

} // namespace

void runBounded(const std::vector<ChildCommand>& commands, const ChildBounds& bounds, int parallel,
                const std::function<void(std::size_t, ChildOutcome)>& done)
{
    parallel = std::max(parallel, 1);
    // The default 30 seconds gives 30'000'000'000 ns, compared with QElapsedTimer::nsecsElapsed.
    const qint64 limitNs = qint64(bounds.seconds) * 1'000'000'000;
    std::vector<Running> running;
    std::size_t next = 0;
    while (next < commands.size() || !running.empty()) {
        // Running children are killed with their groups and reaped, but done is not called for
        // them.
        if (terminating) {
            for (Running& child : running) {
                ::kill(-child.pid, SIGKILL);
                ::waitpid(child.pid, nullptr, 0);
                closeFd(child.outFd);
                closeFd(child.errFd);
            }
            return;
        }
        while (running.size() < std::size_t(parallel) && next < commands.size()) {
            Running child;
            child.index = next++;
            QByteArray failure;
            // A command that cannot start is reported at once, with ending NotStarted and the
            // reason in err, and its slot goes to the next command.
            if (start(commands[child.index], bounds, child, failure)) {
                running.push_back(child);
            } else {
                ChildOutcome outcome;
                outcome.err = failure;
                done(child.index, outcome);
            }
        }
        bool ended = false;
        for (auto it = running.begin(); it != running.end();) {
            // Seen ended but not yet reaped: while the child waits as a zombie
            // its number cannot go to another process, so the kill of its
            // group reaches only what it left behind.
            siginfo_t info{};
            int seen;
            do
                seen = ::waitid(P_PID, id_t(it->pid), &info, WEXITED | WNOHANG | WNOWAIT);
            while (seen < 0 && errno == EINTR);
            // si_pid stays 0 while the child runs. Its group is killed to end any processes it
            // left running, then wait4 reaps it and collects its rusage.
            if (seen == 0 && info.si_pid == it->pid) {
                ::kill(-it->pid, SIGKILL);
                int status = 0;
                rusage usage{};
                while (::wait4(it->pid, &status, 0, &usage) < 0 && errno == EINTR) {
                }
                Running child = *it;
                it = running.erase(it);
                done(child.index, finish(child, status, usage));
                ended = true;
                continue;
            }
            // Killed once only; a later pass sees it ended and reaps it above.
            if (!it->killed && it->clock.nsecsElapsed() > limitNs) {
                ::kill(-it->pid, SIGKILL);
                it->killed = true;
            }
            ++it;
        }
        // Skipping the sleep after an ending lets the freed slot be refilled at once.
        if (!ended && !running.empty()) {
            const timespec pause{0, 5'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
}

void endChildrenOnTermination()
{
    // sa_flags stays 0, so blocking calls such as nanosleep return EINTR and the loop reaches its
    // terminating check soon after the signal.
    struct sigaction action {};
    action.sa_handler = noteTermination;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool terminationRequested() { return terminating != 0; }

// If termination was already requested, nothing starts and the result keeps its defaults:
// NotStarted with an empty err.
ChildOutcome runBounded(const ChildCommand& command, const ChildBounds& bounds)
{
    ChildOutcome result;
    runBounded({command}, bounds, 1, [&](std::size_t, ChildOutcome outcome) { result = std::move(outcome); });
    return result;
}

QString describeEnding(const ChildOutcome& outcome, const ChildBounds& bounds)
{
    switch (outcome.ending) {
    case ChildEnding::Exited: return QStringLiteral("exited %1").arg(outcome.exitCode);
    case ChildEnding::Signalled:
        return QStringLiteral("killed by signal %1 (%2)")
            .arg(outcome.signal)
            .arg(QString::fromLocal8Bit(strsignal(outcome.signal)));
    case ChildEnding::TimedOut: return QStringLiteral("still running after %1 s").arg(bounds.seconds);
    case ChildEnding::NotStarted: break;
    }
    return QStringLiteral("not started: %1").arg(QString::fromLocal8Bit(outcome.err));
}

} // namespace duolex::corpus
