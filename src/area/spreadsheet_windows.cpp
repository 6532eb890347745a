/*
 * Keeps one SpreadsheetWindow for each shown SpreadsheetApp, keyed by the instance's address, and
 * remembers a sheet to open on for instances not yet shown. Showing an instance creates and owns
 * its window, hiding it destroys the window, and pickRange shows the instance before asking its
 * window for a range.
 */
#include "area/spreadsheet_windows.h"

#include "app/shell_utils.h"
#include "area/spreadsheet_window.h"
#include "common/failure.h"
#include "spreadsheet/spreadsheet_app.h"
#include "spreadsheet/spreadsheet_context.h"

namespace duolex {

SpreadsheetWindows::SpreadsheetWindows(SpreadsheetContext& context) : context_(context)
{
    context_.windowHost = this;
}

SpreadsheetWindows::~SpreadsheetWindows()
{
    // The host is cleared only if no other host has replaced this one since.
    if (context_.windowHost == this)
        context_.windowHost = nullptr;
}

void SpreadsheetWindows::setApplicationVisible(SpreadsheetApp& app, bool visible)
{
    if (!visible) {
        // The window goes, and with it its hold on the workbook.
        windows_.erase(&app);
        return;
    }
    // Showing an instance that is already shown keeps its window and that window's state.
    if (windows_.count(&app))
        return;
    if (app.Workbooks().count() < 1)
        throw Failure(QStringLiteral("The spreadsheet instance has no workbook to show"));
    // Workbooks are numbered from 1, so the window shows the first.
    auto window = std::make_unique<SpreadsheetWindow>(app.Workbooks()(1));
    connect(window.get(), &SpreadsheetWindow::promptShown, this,
            [this, shown = window.get()] { emit promptShown(shown); });
    // A pending sheet applies once and is then forgotten.
    if (const auto sheet = sheetsToOpenOn_.find(&app); sheet != sheetsToOpenOn_.end()) {
        window->showSheet(sheet->second);
        sheetsToOpenOn_.erase(sheet);
    }
    window->show();
    CenterForm(window.get());
    windows_[&app] = std::move(window);
}

std::optional<CellRange> SpreadsheetWindows::pickRange(SpreadsheetApp& app, const QString& prompt,
                                                       const QString& defaultAddress, const QString& title)
{
    setApplicationVisible(app, true);
    // at cannot miss here: showing the instance either stored a window for it or threw.
    return windows_.at(&app)->askForRange(prompt, defaultAddress, title);
}

void SpreadsheetWindows::openOnSheet(const SpreadsheetApp& app, const QString& sheetName)
{
    // A shown window switches at once, and an empty name leaves it on its current sheet.
    if (SpreadsheetWindow* shown = windowOf(app)) {
        if (!sheetName.isEmpty())
            shown->showSheet(sheetName);
        return;
    }
    // For an instance not yet shown, an empty name drops any pending sheet, so the window opens on
    // the first sheet.
    if (sheetName.isEmpty())
        sheetsToOpenOn_.erase(&app);
    else
        sheetsToOpenOn_[&app] = sheetName;
}

SpreadsheetWindow* SpreadsheetWindows::windowOf(const SpreadsheetApp& app) const
{
    const auto found = windows_.find(&app);
    return found == windows_.end() ? nullptr : found->second.get();
}

} // namespace duolex
