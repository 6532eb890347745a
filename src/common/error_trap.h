#pragma once

#include "common/failure.h"
#include "common/reporting.h"

#include <QString>
#include <exception>
#include <new>
#include <utility>

namespace duolex {

inline constexpr auto kSupportAddress = "support@corvane.dev";

// Thrown where pending events ran once the user closed a window during a run:
// the run ends there as running out of memory ends it (below), but without a
// report. Not an exception of the standard library, so that no statement
// takes it for a failure of its own.
struct RunCancelled {};

// Thrown where the user cancelled a question a run asked (the password of a
// workbook). The module procedures hand it on to the statement that called
// them, as they hand on a RunCancelled, so that the run asks nothing more;
// that statement fails without a message and its procedure goes on, as after
// any failure that has been reported.
struct QuestionCancelled {};

// The text of an error report: what failed, where (window or module, procedure
// and statement number), and whom to tell. Control characters in the
// description and the detail are escaped.
QString errorReportText(const QString& description, const QString& location, int line,
                        const QString& detail = {});

// The error trap of a procedure whose statements are numbered (100, 102, ...).
// run() executes one statement; when it fails, the trap reports it through the
// notifier of `reporting` and the procedure goes on with its next statement,
// as the user-level procedures of the program do. A fault of the program is
// reported in full, with the title "Application Error"; a mistake of the
// user's (UserMistake) is its own message, titled "Duolex". The caller hands
// the procedure the program's Reporting, which also keeps the traps'
// bookkeeping: the statements running and the failures counted.
//
//     ErrorTrap trap(reporting, "Excel1", "initializeExcelFiles");
//     trap.run(132, [&] { session.App1 = OpenExcelFile(path1, context); });
//
// A silent trap counts its failures and reports none: for procedures whose
// every failure, cancelling included, just ends them.
//
// Running out of memory is never resumed after: it ends the whole run. The
// module procedures (Excel1), which other procedures call, hand it on to the
// statement that called them; the outermost trap (a window's event
// procedure, the command-line tool, or a module procedure called from no
// statement) reports it once, even when silent, and runs none of its
// procedure's remaining statements (a busy pointer the statement showed is
// gone by then: it goes with the statement). So no documents are
// published from what was cut short and no results window follows. A run the
// user cancelled (RunCancelled) ends the same way, reported by no trap.
class ErrorTrap {
    struct Running;

public:
    enum class Reports { Shown, Silent };
    ErrorTrap(Reporting& reporting, const char* module, const char* procedure, Reports reports = Reports::Shown);

    // Text appended to every report of this trap (a line break comes first).
    void setDetail(QString detail) { detail_ = std::move(detail); }

    // Returns true when the statement completed; false when it failed, and
    // for every statement once the run has ended.
    template <typename Statement>
    bool run(int line, Statement&& statement)
    {
        if (ended_)
            return false;
        try {
            const Running running(*this);
            std::forward<Statement>(statement)();
            return true;
        } catch (const std::bad_alloc& error) {
            if (handsOnEndOfRun())
                throw;
            endRun(line, error);
        } catch (const RunCancelled&) {
            if (handsOnEndOfRun())
                throw;
            endRun();
        } catch (const QuestionCancelled&) {
            if (handsOnEndOfRun())
                throw;
            count();
        } catch (const UserMistake& mistake) {
            reportMistake(mistake.description());
        } catch (const std::exception& error) {
            report(line, describeException(error));
        } catch (...) {
            report(line, QStringLiteral("Unknown error"));
        }
        return false;
    }

    int failures() const { return failures_; }
    // True once running out of memory, or a cancel, has ended the procedure.
    bool ended() const { return ended_; }

    // Marks where pending events run in the middle of a statement: a
    // procedure that an event starts there is called by no statement.
    class EventsRun {
    public:
        explicit EventsRun(Reporting& reporting)
            : reporting_(reporting), saved_(std::exchange(reporting.innermost_, nullptr))
        {
        }
        ~EventsRun() { reporting_.innermost_ = saved_; }
        EventsRun(const EventsRun&) = delete;
        EventsRun& operator=(const EventsRun&) = delete;

    private:
        Reporting& reporting_;
        const RunningStatement* saved_;
    };

private:
    // The statements running, innermost first, in the program's Reporting. A
    // window's statement notes the event-loop level it runs at, so that a
    // procedure started by an event in a loop it opened (a message box, a
    // dialog) is not taken for one it called; module procedures' statements,
    // run per cell, note none.
    struct Running {
        explicit Running(const ErrorTrap& trap)
            : reporting(trap.reporting_),
              statement{reporting.innermost_, trap.calledByProcedures_ ? -1 : eventLoopLevel()}
        {
            reporting.innermost_ = &statement;
        }
        ~Running() { reporting.innermost_ = statement.previous; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        Reporting& reporting;
        RunningStatement statement;
    };
    static int eventLoopLevel();

    bool handsOnEndOfRun() const;
    void endRun(int line, const std::bad_alloc& error) noexcept;
    void endRun() noexcept;
    void count() noexcept;
    void report(int line, const QString& description, bool evenWhenSilent = false) noexcept;
    void reportMistake(const QString& description) noexcept;

    Reporting& reporting_;
    QString location_;
    QString detail_;
    Reports reports_;
    bool calledByProcedures_;
    bool ended_ = false;
    int failures_ = 0;
};

} // namespace duolex
