#pragma once

#include "common/process_state.h"
#include "spreadsheet/spreadsheet_app.h"
#include "workbook/crypto/password.h"

#include <QString>
#include <future>
#include <memory>

namespace duolex {

// The process-wide session (SpreadsheetSession, kept in ProcessState).
inline SpreadsheetSession& spreadsheetSession() { return processState().session; }

// A new instance with the workbook at `path` opened in it; an encrypted
// workbook's password comes from `passwords` when Excel's default one does not
// open it. No error trap: a failure reaches the caller, and the new instance
// is dropped. A file that cannot be opened is a UserMistake naming it.
std::shared_ptr<SpreadsheetApp> OpenExcelFile(const QString& path, const PasswordProvider& passwords = {});
// The same with the workbook read ahead (on another thread, without asking
// for passwords) by `reading`; a workbook that needs a password is read again
// here, where `passwords` may ask the user.
std::shared_ptr<SpreadsheetApp> OpenExcelFile(const QString& path,
                                              std::future<std::shared_ptr<const WorkbookData>>& reading,
                                              const PasswordProvider& passwords = {});

// Passwords for file 1 or 2 of the session, asked of the notifier.
PasswordProvider askingForPasswords(int fileNumber);

// (Re)starts the session with two fresh instances for the two paths. Returns
// at once, leaving the session as it is, when either path is empty. Every
// failing step is reported through the error trap (Excel1.initializeExcelFiles)
// and the next step still runs, except that a file that cannot be opened is
// reported once: the step that takes the workbook of its instance is skipped.
// The second file is read on another thread while the first is, which changes
// nothing but the time it takes. The password of an encrypted workbook is
// asked of the notifier, on this thread.
void initializeExcelFiles(const QString& FilePath1, const QString& FilePath2);

// The statements that end one instance of the session (1 or 2), in this
// order: alerts off, close its workbooks, quit, clear the workbook, clear the
// instance. Each fails on an instance that is not running (the clearing
// ones never do). Callers with an error trap run them one by one under their
// own statement numbers, instance 1 first, then let pending events run twice.
void setAlertsOff(int instance);
void closeWorkbooksOf(int instance);
void quitInstance(int instance);
void clearWorkbook(int instance);
void clearInstance(int instance);

// Ends the session: those statements for instance 1, then instance 2, then
// pending events run twice. The first failure ends it and reaches the caller.
void closeExcelFiles();

} // namespace duolex
