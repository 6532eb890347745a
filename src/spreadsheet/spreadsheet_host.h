#pragma once

#include <QString>
#include <optional>

namespace duolex {

class CellRange;
class SpreadsheetApp;

// What an application instance needs a window for: showing its workbook and
// letting the user select cells. The windows of the program provide it (as
// their SpreadsheetContext's windowHost); in headless runs there is none,
// and those operations fail with a clear message.
class SpreadsheetWindowHost {
public:
    virtual ~SpreadsheetWindowHost() = default;
    virtual void setApplicationVisible(SpreadsheetApp& app, bool visible) = 0;
    // Lets the user select cells in the instance's workbook, starting from
    // `defaultAddress`, under `title`; nothing when the user cancels.
    virtual std::optional<CellRange> pickRange(SpreadsheetApp& app, const QString& prompt,
                                               const QString& defaultAddress, const QString& title) = 0;
};

} // namespace duolex
