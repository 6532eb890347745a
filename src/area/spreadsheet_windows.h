#pragma once

#include "spreadsheet/spreadsheet_host.h"

#include <QObject>
#include <QString>
#include <map>
#include <memory>

namespace duolex {

struct SpreadsheetContext;
class SpreadsheetWindow;

// Gives the spreadsheet instances their windows: showing an instance opens
// a window on its first workbook, hiding it closes that window, and the range
// prompt runs in it. The context's window host for its lifetime.
class SpreadsheetWindows final : public QObject, public SpreadsheetWindowHost {
    Q_OBJECT
public:
    explicit SpreadsheetWindows(SpreadsheetContext& context);
    ~SpreadsheetWindows() override;

    void setApplicationVisible(SpreadsheetApp& app, bool visible) override;
    std::optional<CellRange> pickRange(SpreadsheetApp& app, const QString& prompt, const QString& defaultAddress,
                                       const QString& title) override;

    // The instance's window opens on the sheet of that name the next time it
    // is shown (the sheet chosen in the area window's list); without one, on
    // the first sheet.
    void openOnSheet(const SpreadsheetApp& app, const QString& sheetName);

    // The window of the instance, while it is shown.
    SpreadsheetWindow* windowOf(const SpreadsheetApp& app) const;

signals:
    // A range prompt is up in `window` (tests answer it).
    void promptShown(SpreadsheetWindow* window);

private:
    SpreadsheetContext& context_;
    std::map<const SpreadsheetApp*, std::unique_ptr<SpreadsheetWindow>> windows_;
    std::map<const SpreadsheetApp*, QString> sheetsToOpenOn_;
};

} // namespace duolex
