#pragma once

#include "spreadsheet/spreadsheet_host.h"

#include <QObject>
#include <QString>
#include <map>
#include <memory>

namespace duolex {

class SpreadsheetWindow;

// Gives the spreadsheet instances their windows: showing an instance opens
// a window on its first workbook, hiding it closes that window, and the range
// prompt runs in it. Installed as the host for its lifetime.
class SpreadsheetWindows final : public QObject, public SpreadsheetWindowHost {
    Q_OBJECT
public:
    SpreadsheetWindows();
    ~SpreadsheetWindows() override;

    void setApplicationVisible(SpreadsheetApp& app, bool visible) override;
    std::optional<CellRange> pickRange(SpreadsheetApp& app, const QString& prompt,
                                       const QString& defaultAddress) override;

    // The window of the instance, while it is shown.
    SpreadsheetWindow* windowOf(const SpreadsheetApp& app) const;

signals:
    // A range prompt is up in `window` (tests answer it).
    void promptShown(SpreadsheetWindow* window);

private:
    std::map<const SpreadsheetApp*, std::unique_ptr<SpreadsheetWindow>> windows_;
    // The sheet last shown for each workbook, shown again when its window
    // reopens for the next pick.
    std::map<QString, QString> lastSheets_;
};

} // namespace duolex
