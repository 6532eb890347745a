/*
 * A SpreadsheetApp owns one WorkbookCollection that refers back to it, and every public call of
 * either first runs ensureRunning, so nothing works once Quit has set quit_. Workbooks are read
 * in-process by readWorkbookFile, which turns any Failure of the loader into a UserMistake.
 * Showing the instance and picking ranges go through the window host of the context; without one,
 * those calls throw a Failure.
 */
#include "spreadsheet/spreadsheet_app.h"

#include "common/failure.h"
#include "spreadsheet/spreadsheet_context.h"
#include "spreadsheet/spreadsheet_host.h"
#include "workbook/workbook_loader.h"

namespace duolex {
namespace {

// Turns an absent window host into a Failure, so setVisible and InputBox need not check it
// themselves.
SpreadsheetWindowHost& requireHost(SpreadsheetWindowHost* host)
{
    if (!host)
        throw Failure(QStringLiteral("No window is available to show the spreadsheet"));
    return *host;
}

} // namespace

std::shared_ptr<const WorkbookData> readWorkbookFile(const QString& path, const PasswordProvider& passwords,
                                                     ReadOptions options, const LibreOffice& libreOffice)
{
    try {
        return loadWorkbook(path, passwords, options, libreOffice);
    } catch (const Failure& failure) {
        // Only the description is kept, so the caller sees every reading failure, password
        // refusals included, as a UserMistake.
        throw UserMistake(failure.description());
    }
}

std::shared_ptr<Workbook> WorkbookCollection::Open(const QString& path)
{
    // Checked before the file is read, so a quit instance never reads it; the second Open checks
    // again.
    app_.ensureRunning();
    return Open(path, readWorkbookFile(path, {}, {}, app_.libreOffice()));
}

std::shared_ptr<Workbook> WorkbookCollection::Open(const QString& path, std::shared_ptr<const WorkbookData> data)
{
    app_.ensureRunning();
    auto workbook = std::make_shared<Workbook>(path, std::move(data));
    // Appended last, so the newest workbook is at position count(), which the session's
    // lastWorkbookOf relies on.
    workbooks_.push_back(workbook);
    return workbook;
}

int WorkbookCollection::count() const
{
    app_.ensureRunning();
    return int(workbooks_.size());
}

std::shared_ptr<Workbook> WorkbookCollection::operator()(int position) const
{
    app_.ensureRunning();
    // A 1-based position: 1 is the first opened; 0 or more than the count throws.
    if (position < 1 || position > int(workbooks_.size()))
        throw Failure(QStringLiteral("The spreadsheet instance has no workbook at position %1; it has %2 open")
                          .arg(position)
                          .arg(workbooks_.size()));
    return workbooks_[std::size_t(position - 1)];
}

void WorkbookCollection::Close()
{
    app_.ensureRunning();
    // Other holders of these shared pointers keep the Workbook objects, which are closed but not
    // destroyed here.
    for (const auto& workbook : workbooks_)
        workbook->close();
    workbooks_.clear();
}

std::shared_ptr<SpreadsheetApp> SpreadsheetApp::create(const SpreadsheetContext* context)
{
    // The constructor is private, so std::make_shared cannot call it.
    return std::shared_ptr<SpreadsheetApp>(new SpreadsheetApp(context));
}

const LibreOffice& SpreadsheetApp::libreOffice() const
{
    // One default-built LibreOffice shared by every instance made without a context.
    static const LibreOffice onPath;
    // The context is only pointed to, so it must outlive this instance for these references to
    // hold.
    return context_ ? context_->libreOffice : onPath;
}

SpreadsheetWindowHost* SpreadsheetApp::windowHost() const { return context_ ? context_->windowHost : nullptr; }

WorkbookCollection& SpreadsheetApp::Workbooks()
{
    ensureRunning();
    return workbooks_;
}

void SpreadsheetApp::setDisplayAlerts(bool value)
{
    ensureRunning();
    displayAlerts_ = value;
}

void SpreadsheetApp::setVisible(bool value)
{
    ensureRunning();
    // visible_ changes only after the host succeeds; with no host the Failure leaves it as it was.
    requireHost(windowHost()).setApplicationVisible(*this, value);
    visible_ = value;
}

std::optional<CellRange> SpreadsheetApp::InputBox(const QString& Prompt, const QString& Default, int Type,
                                                  const QString& Title)
{
    ensureRunning();
    // Any Type but 8 throws before the host is asked.
    if (Type != 8)
        throw Failure(QStringLiteral("The spreadsheet prompt only asks for ranges (type 8), not type %1").arg(Type));
    return requireHost(windowHost()).pickRange(*this, Prompt, Default, Title);
}

void SpreadsheetApp::Quit()
{
    ensureRunning();
    if (SpreadsheetWindowHost* host = windowHost(); visible_ && host)
        host->setApplicationVisible(*this, false);
    // Done before quit_ is set, since Close itself calls ensureRunning and would throw afterwards.
    workbooks_.Close();
    quit_ = true;
}

void SpreadsheetApp::ensureRunning() const
{
    if (quit_)
        throw Failure(QStringLiteral("The spreadsheet instance has already quit"));
}

} // namespace duolex
