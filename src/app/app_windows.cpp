#include "app/app_windows.h"

#include "spreadsheet/spreadsheet_session.h"

#include <QCoreApplication>

namespace duolex {

AppWindows& appWindows()
{
    static AppWindows windows{nullptr, nullptr, nullptr, QString(), [] { QCoreApplication::exit(0); }};
    return windows;
}

void closeSessionAndEndProgram()
{
    if (spreadsheetSession().App1) {
        try {
            closeExcelFiles();
        } catch (...) {
            // Closing never fails the window's closing; only memory is held.
        }
    }
    if (appWindows().endProgram)
        appWindows().endProgram();
}

} // namespace duolex
