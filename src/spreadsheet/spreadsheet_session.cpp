#include "spreadsheet/spreadsheet_session.h"

#include "common/error_trap.h"
#include "common/run_feedback.h"
#include "common/failure.h"
#include "common/notifier.h"
#include "workbook/workbook_loader.h"

namespace duolex {
namespace {

SpreadsheetApp& running(const std::shared_ptr<SpreadsheetApp>& app, int number)
{
    if (!app)
        throw Failure(QStringLiteral("Spreadsheet instance %1 is not running").arg(number));
    return *app;
}

std::shared_ptr<Workbook> lastWorkbookOf(const std::shared_ptr<SpreadsheetApp>& app, int number)
{
    WorkbookCollection& workbooks = running(app, number).Workbooks();
    return workbooks(workbooks.count());
}

} // namespace

PasswordProvider askingForPasswords(int fileNumber)
{
    return [fileNumber](const PasswordRequest& request) {
        return notifier().askPassword(PasswordPrompt{request.path, fileNumber, request.wrongBefore});
    };
}

std::shared_ptr<SpreadsheetApp> OpenExcelFile(const QString& path, const PasswordProvider& passwords)
{
    auto app = SpreadsheetApp::create();
    app->Workbooks().Open(path, readWorkbookFile(path, passwords));
    return app;
}

std::shared_ptr<SpreadsheetApp> OpenExcelFile(const QString& path,
                                              std::future<std::shared_ptr<const WorkbookData>>& reading,
                                              const PasswordProvider& passwords)
{
    auto app = SpreadsheetApp::create();
    std::shared_ptr<const WorkbookData> data;
    try {
        data = reading.get(); // a failure to read is thrown here
    } catch (const PasswordRefused& refused) {
        // The reading ahead asks nobody: the user is asked here, on the
        // interface thread.
        if (refused.wrong() || !passwords)
            throw UserMistake(refused.description());
        data = readWorkbookFile(path, passwords);
    } catch (const Failure& failure) {
        throw UserMistake(failure.description());
    }
    app->Workbooks().Open(path, std::move(data));
    return app;
}

void initializeExcelFiles(const QString& FilePath1, const QString& FilePath2)
{
    SpreadsheetSession& s = spreadsheetSession();
    ErrorTrap trap("Excel1", "initializeExcelFiles");
    if (FilePath1.isEmpty()) // 100
        return;
    if (FilePath2.isEmpty()) // 102
        return;
    if (s.App1) { // 104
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
        trap.run(128, letPendingEventsRun);
        trap.run(130, letPendingEventsRun);
    }
    auto reading2 = std::async(std::launch::async, [path = FilePath2] { return loadWorkbook(path); });
    // A file that cannot be opened is reported once, with its reason: the
    // workbook of an instance that never started is not asked for.
    if (trap.run(132, [&] { s.App1 = OpenExcelFile(FilePath1, askingForPasswords(1)); }))
        trap.run(134, [&] { s.Book1 = lastWorkbookOf(s.App1, 1); });
    if (trap.run(136, [&] { s.App2 = OpenExcelFile(FilePath2, reading2, askingForPasswords(2)); }))
        trap.run(138, [&] { s.Book2 = lastWorkbookOf(s.App2, 2); });
}

namespace {

std::shared_ptr<SpreadsheetApp>& instance(int number)
{
    SpreadsheetSession& s = spreadsheetSession();
    return number == 1 ? s.App1 : s.App2;
}

} // namespace

void setAlertsOff(int number) { running(instance(number), number).setDisplayAlerts(false); }
void closeWorkbooksOf(int number) { running(instance(number), number).Workbooks().Close(); }
void quitInstance(int number) { running(instance(number), number).Quit(); }

void clearWorkbook(int number)
{
    SpreadsheetSession& s = spreadsheetSession();
    (number == 1 ? s.Book1 : s.Book2).reset();
}

void clearInstance(int number) { instance(number).reset(); }

void closeExcelFiles()
{
    for (const int number : {1, 2}) {
        setAlertsOff(number);
        closeWorkbooksOf(number);
        quitInstance(number);
        clearWorkbook(number);
        clearInstance(number);
    }
    letPendingEventsRun();
    letPendingEventsRun();
}

} // namespace duolex
