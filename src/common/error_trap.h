#pragma once

#include "common/failure.h"

#include <QString>
#include <exception>
#include <utility>

namespace duolex {

inline constexpr auto kSupportAddress = "support@corvane.dev";

// The text of an error report: what failed, where (window or module, procedure
// and statement number), and whom to tell.
QString errorReportText(const QString& description, const QString& location, int line,
                        const QString& detail = {});

// The error trap of a procedure whose statements are numbered (100, 102, ...).
// run() executes one statement; when it fails, the trap reports it through the
// notifier with the title "Application Error" and the procedure goes on with
// its next statement, as the user-level procedures of the program do.
//
//     ErrorTrap trap("Excel1", "initializeExcelFiles");
//     trap.run(132, [&] { session.App1 = OpenExcelFile(path1); });
//
// A silent trap counts its failures and reports none: for procedures whose
// every failure, cancelling included, just ends them.
class ErrorTrap {
public:
    enum class Reporting { Shown, Silent };
    ErrorTrap(const char* module, const char* procedure, Reporting reporting = Reporting::Shown);

    // Text appended to every report of this trap (a line break comes first).
    void setDetail(QString detail) { detail_ = std::move(detail); }

    // Returns true when the statement completed.
    template <typename Statement>
    bool run(int line, Statement&& statement) noexcept
    {
        try {
            std::forward<Statement>(statement)();
            return true;
        } catch (const std::exception& error) {
            report(line, describeException(error));
        } catch (...) {
            report(line, QStringLiteral("Unknown error"));
        }
        return false;
    }

    int failures() const { return failures_; }

private:
    void report(int line, const QString& description) noexcept;

    QString location_;
    QString detail_;
    Reporting reporting_;
    int failures_ = 0;
};

} // namespace duolex
