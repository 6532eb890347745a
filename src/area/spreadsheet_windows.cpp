#include "area/spreadsheet_windows.h"

#include "app/shell_utils.h"
#include "area/spreadsheet_window.h"
#include "common/failure.h"
#include "spreadsheet/spreadsheet_app.h"

namespace duolex {

SpreadsheetWindows::SpreadsheetWindows() { setSpreadsheetWindowHost(this); }

SpreadsheetWindows::~SpreadsheetWindows()
{
    if (spreadsheetWindowHost() == this)
        setSpreadsheetWindowHost(nullptr);
}

void SpreadsheetWindows::setApplicationVisible(SpreadsheetApp& app, bool visible)
{
    if (!visible) {
        // The window goes, and with it its hold on the workbook.
        const auto shown = windows_.find(&app);
        if (shown != windows_.end()) {
            lastSheets_[shown->second->workbookName()] = shown->second->currentSheetName();
            windows_.erase(shown);
        }
        return;
    }
    if (windows_.count(&app))
        return;
    if (app.Workbooks().count() < 1)
        throw Failure(QStringLiteral("The spreadsheet instance has no workbook to show"));
    auto window = std::make_unique<SpreadsheetWindow>(app.Workbooks()(1));
    connect(window.get(), &SpreadsheetWindow::promptShown, this,
            [this, shown = window.get()] { emit promptShown(shown); });
    if (const auto last = lastSheets_.find(window->workbookName()); last != lastSheets_.end())
        window->showSheet(last->second);
    window->show();
    CenterForm(window.get());
    windows_[&app] = std::move(window);
}

std::optional<CellRange> SpreadsheetWindows::pickRange(SpreadsheetApp& app, const QString& prompt,
                                                       const QString& defaultAddress)
{
    setApplicationVisible(app, true);
    return windows_.at(&app)->askForRange(prompt, defaultAddress);
}

SpreadsheetWindow* SpreadsheetWindows::windowOf(const SpreadsheetApp& app) const
{
    const auto found = windows_.find(&app);
    return found == windows_.end() ? nullptr : found->second.get();
}

} // namespace duolex
