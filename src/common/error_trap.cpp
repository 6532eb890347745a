/*
 * Builds the full text of a program-fault report and carries out the trap's steps that run()
 * leaves to the source file: counting failures, showing notices, ending the run and deciding
 * whether an end of run is handed on to the calling statement. Each failure is added both to the
 * trap's own count and to the total in the shared Reporting. Notices go through that Reporting's
 * notifier, and a failure to show one is swallowed so that the procedure goes on.
 */
#include "common/error_trap.h"


#include <QThread>
#include <cstring>

namespace duolex {

// The description and the detail are escaped; the location and the line number are written as
// given.
QString errorReportText(const QString& description, const QString& location, int line,
                        const QString& detail)
{
    QString text = escapeControls(description);
    text += QLatin1String("\r\nin Duolex11/7/2013.");
    text += location;
    text += QLatin1String(" at line ");
    text += QString::number(line);
    text += QLatin1String("\r\rPlease email screenshot of this message to ");
    text += QLatin1String(kSupportAddress);
    if (!detail.isEmpty()) {
        text += QLatin1String("\r\n");
        text += escapeControls(detail);
    }
    return text;
}

// location_ joins module and procedure with a dot, as in "Excel1.initializeExcelFiles";
// calledByProcedures_ is true only for the module named "Excel1".
ErrorTrap::ErrorTrap(Reporting& reporting, const char* module, const char* procedure, Reports reports)
    : reporting_(reporting), location_(QLatin1String(module) + QLatin1Char('.') + QLatin1String(procedure)),
      reports_(reports), calledByProcedures_(std::strcmp(module, "Excel1") == 0)
{
}

int ErrorTrap::eventLoopLevel() { return QThread::currentThread()->loopLevel(); }

// A module trap hands the end on only while a statement is running. A module statement (loopLevel
// -1) always takes it. A window statement takes it only at its own event-loop level, so a
// procedure started by an event inside a dialog that the statement opened ends where it is.
bool ErrorTrap::handsOnEndOfRun() const
{
    const RunningStatement* caller = reporting_.innermost_;
    if (!calledByProcedures_ || !caller)
        return false;
    return caller->loopLevel < 0 || caller->loopLevel == eventLoopLevel();
}

void ErrorTrap::endRun(int line, const std::bad_alloc& error) noexcept
{
    // Set before reporting, so every later run() returns false at once.
    ended_ = true;
    // Passing true means even a silent trap shows that memory ran out.
    report(line, describeException(error), true);
}

void ErrorTrap::endRun() noexcept { ended_ = true; }

void ErrorTrap::count() noexcept
{
    ++failures_;
    ++reporting_.failuresCounted_;
}

void ErrorTrap::report(int line, const QString& description, bool evenWhenSilent) noexcept
{
    // Counted before the silent check, so silent traps still add to the totals.
    count();
    if (reports_ == Reports::Silent && !evenWhenSilent)
        return;
    try {
        reporting_.notifier().show(Notice{errorReportText(description, location_, line, detail_),
                               QStringLiteral("Application Error"), NoticeIcon::Warning, NoticeKind::Fault});
    } catch (...) {
        // A report that cannot be shown must not take the procedure down with it.
    }
}

void ErrorTrap::reportMistake(const QString& description) noexcept
{
    // A mistake is shown without place, line or detail, and a silent trap never shows one.
    count();
    if (reports_ == Reports::Silent)
        return;
    try {
        reporting_.notifier().show(Notice{escapeControls(description), QString::fromLatin1(kApplicationTitle),
                               NoticeIcon::Warning, NoticeKind::Mistake});
    } catch (...) {
    }
}

} // namespace duolex
