#pragma once

#include "common/run_control.h"
#include "spreadsheet/spreadsheet_app.h"
#include "spreadsheet/spreadsheet_context.h"
#include "workbook/crypto/password.h"

#include <QDateTime>
#include <QString>
#include <future>
#include <memory>

namespace duolex {

// The two workbooks being compared, each open in an instance of its own (two
// instances even when both paths name the same file), with the paths and
// modification times they were opened at. Owned by whoever compares: the
// windows keep one between runs, duolex-diff one for its run.
struct SpreadsheetSession {
    std::shared_ptr<SpreadsheetApp> App1;
    std::shared_ptr<SpreadsheetApp> App2;
    std::shared_ptr<Workbook> Book1; // set only while App1 is
    std::shared_ptr<Workbook> Book2; // set only while App2 is
    QString path1;
    QString path2;
    QDateTime modified1;
    QDateTime modified2;
    ReadOptions options; // what was read beyond the values (formulas)

    bool isOpen() const { return App1 && App2 && Book1 && Book2; }
    // Both workbooks, for a comparison (the session must be open).
    ComparedWorkbooks workbooks() const { return {*Book1, *Book2}; }
    // Whether the session holds these two files as they are on disk now,
    // read with (at least) these options: no other path, and neither file
    // changed since it was opened.
    bool holds(const QString& filePath1, const QString& filePath2, ReadOptions read = {}) const;
};

// A new instance, in `context`, with the workbook at `path` opened in it
// (`options` saying what is read beyond the values); an encrypted workbook's
// password comes from `passwords` when Excel's default one does not open it.
// No error trap: a failure reaches the caller, and the new instance is
// dropped. A file that cannot be opened is a UserMistake naming it.
std::shared_ptr<SpreadsheetApp> OpenExcelFile(const QString& path, const SpreadsheetContext& context,
                                              const PasswordProvider& passwords = {}, ReadOptions options = {});
// The same with the workbook read ahead (on another thread, without asking
// for passwords) by `reading`; a workbook that needs a password is read again
// here, where `passwords` may ask the user.
std::shared_ptr<SpreadsheetApp> OpenExcelFile(const QString& path,
                                              std::future<std::shared_ptr<const WorkbookData>>& reading,
                                              const SpreadsheetContext& context,
                                              const PasswordProvider& passwords = {}, ReadOptions options = {});

// Passwords for file 1 or 2 of the session, asked of the notifier of `reporting`.
PasswordProvider askingForPasswords(const Reporting& reporting, int fileNumber);

// (Re)starts the session with two fresh instances for the two paths, in
// `context`. Returns at once, leaving the session as it is, when either path
// is empty. Every failing step is reported through the error trap
// (Excel1.initializeExcelFiles) and the next step still runs, except that a
// file that cannot be opened is reported once: the step that takes the
// workbook of its instance is skipped. The second file is read on another
// thread while the first is, which changes nothing but the time it takes.
// The password of an encrypted workbook is asked of the context's notifier,
// on this thread. `control` lets the caller's windows repaint where the
// earlier instances have closed; `options` says what is read beyond the
// values.
void initializeExcelFiles(SpreadsheetContext& context, SpreadsheetSession& session, const QString& FilePath1,
                          const QString& FilePath2, RunControl& control = RunControl::none(),
                          ReadOptions options = {});

// The statements that end one instance of the session (1 or 2), in this
// order: alerts off, close its workbooks, quit, clear the workbook, clear the
// instance. Each fails on an instance that is not running (the clearing
// ones never do).
void setAlertsOff(SpreadsheetSession& session, int instance);
void closeWorkbooksOf(SpreadsheetSession& session, int instance);
void quitInstance(SpreadsheetSession& session, int instance);
void clearWorkbook(SpreadsheetSession& session, int instance);
void clearInstance(SpreadsheetSession& session, int instance);

// Ends the session: those statements for instance 1, then instance 2. The
// first failure ends it and reaches the caller.
void closeExcelFiles(SpreadsheetSession& session);

// Closes whatever instances of the session are open, step by step, ignoring
// failures: after a failed or cancelled run, whose causes were reported.
void closeSessionQuietly(SpreadsheetSession& session);

} // namespace duolex
