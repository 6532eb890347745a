/*
 * Keeps the two workbooks of a comparison, each in its own SpreadsheetApp, in a
 * SpreadsheetSession. initializeExcelFiles ends whatever instances the session held, records the
 * paths, times and options, starts reading the second file on another thread, and then opens both
 * through OpenExcelFile under an ErrorTrap whose step numbers label each failure. The five
 * per-instance steps end an instance, either strictly by closeExcelFiles or ignoring failures by
 * closeSessionQuietly. holds lets a caller reuse a session whose files and options still match.
 */
#include "spreadsheet/spreadsheet_session.h"

#include "common/error_trap.h"
#include "common/failure.h"
#include "workbook/workbook_loader.h"

#include <QFileInfo>

namespace duolex {
namespace {

// `number` only names the instance in the message.
SpreadsheetApp& running(const std::shared_ptr<SpreadsheetApp>& app, int number)
{
    if (!app)
        throw Failure(QStringLiteral("Spreadsheet instance %1 is not running").arg(number));
    return *app;
}

// The workbook opened last, at position count(); an instance with none asks for position 0, which
// throws.
std::shared_ptr<Workbook> lastWorkbookOf(const std::shared_ptr<SpreadsheetApp>& app, int number)
{
    WorkbookCollection& workbooks = running(app, number).Workbooks();
    return workbooks(workbooks.count());
}

} // namespace

PasswordProvider askingForPasswords(const Reporting& reporting, int fileNumber)
{
    // The lambda keeps a reference to `reporting`, which must outlive the provider.
    return [&reporting, fileNumber](const PasswordRequest& request) {
        return reporting.notifier().askPassword(PasswordPrompt{request.path, fileNumber, request.wrongBefore});
    };
}

std::shared_ptr<SpreadsheetApp> OpenExcelFile(const QString& path, const SpreadsheetContext& context,
                                              const PasswordProvider& passwords, ReadOptions options)
{
    // Made before reading, so a reading failure drops the new instance with its shared pointer.
    auto app = SpreadsheetApp::create(&context);
    app->Workbooks().Open(path, readWorkbookFile(path, passwords, options, context.libreOffice));
    return app;
}

std::shared_ptr<SpreadsheetApp> OpenExcelFile(const QString& path,
                                              std::future<std::shared_ptr<const WorkbookData>>& reading,
                                              const SpreadsheetContext& context, const PasswordProvider& passwords,
                                              ReadOptions options)
{
    auto app = SpreadsheetApp::create(&context);
    std::shared_ptr<const WorkbookData> data;
    try {
        // get() can be called once; the future is no longer valid afterwards.
        data = reading.get(); // a failure to read is thrown here
    } catch (const PasswordRefused& refused) {
        // The reading ahead asks nobody: the user is asked here, on the
        // interface thread.
        if (refused.wrong() || !passwords)
            throw UserMistake(refused.description());
        // Read again from the start on this thread, now with a provider that may ask the user.
        data = readWorkbookFile(path, passwords, options, context.libreOffice);
    } catch (const Failure& failure) {
        throw UserMistake(failure.description());
    }
    app->Workbooks().Open(path, std::move(data));
    return app;
}

namespace {

QDateTime modifiedAt(const QString& path) { return QFileInfo(path).lastModified(); }

} // namespace

// E.g. a session read with formulas holds a request without them, but one read without formulas
// does not hold a request with them. The files' times are read again from disk on every call.
bool SpreadsheetSession::holds(const QString& filePath1, const QString& filePath2, ReadOptions read) const
{
    // Workbooks read with formulas serve a run without them too.
    return isOpen() && path1 == filePath1 && path2 == filePath2 && (options.formulas || !read.formulas) &&
           modified1 == modifiedAt(filePath1) && modified2 == modifiedAt(filePath2);
}

void initializeExcelFiles(SpreadsheetContext& context, SpreadsheetSession& s, const QString& FilePath1,
                          const QString& FilePath2, RunControl& control, ReadOptions options)
{
    // The numbers passed to trap.run label each step in what the trap reports.
    ErrorTrap trap(context.reporting, "Excel1", "initializeExcelFiles");
    if (FilePath1.isEmpty()) // 100
        return;
    if (FilePath2.isEmpty()) // 102
        return;
    if (s.App1) { // 104
        // Each step is trapped on its own, so a failure in one still lets the next run.
        trap.run(106, [&] { s.App1->setDisplayAlerts(false); });
        trap.run(108, [&] { s.App1->Workbooks().Close(); });
        trap.run(110, [&] { s.App1->Quit(); });
        trap.run(112, [&] { s.Book1.reset(); });
        trap.run(114, [&] { s.App1.reset(); });
    }
    if (s.App2) { // 116
        trap.run(118, [&] { s.App2->setDisplayAlerts(false); });
        trap.run(120, [&] { s.App2->Workbooks().Close(); });
        trap.run(122, [&] { s.App2->Quit(); });
        trap.run(124, [&] { s.Book2.reset(); });
        trap.run(126, [&] { s.App2.reset(); });
        trap.run(128, [&] { control.progress(0, 0); });
        trap.run(130, [&] { control.progress(0, 0); });
    }
    // The times first: a file changed while it is read reads as changed later.
    s.path1 = FilePath1;
    s.path2 = FilePath2;
    s.modified1 = modifiedAt(FilePath1);
    s.modified2 = modifiedAt(FilePath2);
    s.options = options;
    // Path, options and LibreOffice are captured by value and no password provider is given, so
    // the other thread never touches the context or asks the user. A future from std::async waits
    // for the reading when it is destroyed, so this function does not return before it ends.
    auto reading2 = std::async(std::launch::async, [path = FilePath2, options, libreOffice = context.libreOffice] {
        return loadWorkbook(path, {}, options, libreOffice);
    });
    // A file that cannot be opened is reported once, with its reason: the
    // workbook of an instance that never started is not asked for.
    const Reporting& reporting = context.reporting;
    // A false result skips step 134, so a file that cannot be opened is reported once and no
    // workbook is asked of a missing instance.
    if (trap.run(132, [&] { s.App1 = OpenExcelFile(FilePath1, context, askingForPasswords(reporting, 1), options); }))
        trap.run(134, [&] { s.Book1 = lastWorkbookOf(s.App1, 1); });
    if (trap.run(136, [&] {
            // The future is consumed here; any failure from the other thread surfaces in this
            // step.
            s.App2 = OpenExcelFile(FilePath2, reading2, context, askingForPasswords(reporting, 2), options);
        }))
        trap.run(138, [&] { s.Book2 = lastWorkbookOf(s.App2, 2); });
}

namespace {

// Returns a reference to the session's own pointer, so clearInstance resets the session field
// itself; any number but 1 means instance 2.
std::shared_ptr<SpreadsheetApp>& instance(SpreadsheetSession& s, int number) { return number == 1 ? s.App1 : s.App2; }

} // namespace

void setAlertsOff(SpreadsheetSession& s, int number) { running(instance(s, number), number).setDisplayAlerts(false); }
void closeWorkbooksOf(SpreadsheetSession& s, int number) { running(instance(s, number), number).Workbooks().Close(); }
void quitInstance(SpreadsheetSession& s, int number) { running(instance(s, number), number).Quit(); }
// Never fails: resetting an empty pointer does nothing.
void clearWorkbook(SpreadsheetSession& s, int number) { (number == 1 ? s.Book1 : s.Book2).reset(); }
void clearInstance(SpreadsheetSession& s, int number) { instance(s, number).reset(); }

void closeExcelFiles(SpreadsheetSession& s)
{
    // Any step that throws ends the loop, e.g. with App1 already cleared, setAlertsOff for 1
    // throws and instance 2 stays open.
    for (const int number : {1, 2}) {
        setAlertsOff(s, number);
        closeWorkbooksOf(s, number);
        quitInstance(s, number);
        clearWorkbook(s, number);
        clearInstance(s, number);
    }
}

void closeSessionQuietly(SpreadsheetSession& s)
{
    // Catches everything, so each step runs whatever the one before did.
    const auto quietly = [](auto step) {
        try {
            step();
        } catch (...) {
            // The step of an instance that is not open.
        }
    };
    for (const int number : {1, 2}) {
        quietly([&] { setAlertsOff(s, number); });
        quietly([&] { closeWorkbooksOf(s, number); });
        quietly([&] { quitInstance(s, number); });
        quietly([&] { clearWorkbook(s, number); });
        quietly([&] { clearInstance(s, number); });
    }
}

} // namespace duolex
