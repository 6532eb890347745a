#include "app/results_window_host.h"

#include "app/app_windows.h"
#include "app/results_window.h"

namespace duolex {

ResultsWindowHost::ResultsWindowHost()
{
    appWindows().results = this;
    setResultsDisplay(this);
}

ResultsWindowHost::~ResultsWindowHost()
{
    if (resultsDisplay() == this)
        setResultsDisplay(nullptr);
    if (appWindows().results == this)
        appWindows().results = nullptr;
}

void ResultsWindowHost::showDocuments(const QString& reportPath, const QString& visualizedPath)
{
    window()->loadDocuments(reportPath, visualizedPath);
}

ResultsWindow* ResultsWindowHost::window()
{
    if (!window_)
        window_ = std::make_unique<ResultsWindow>();
    return window_.get();
}

} // namespace duolex
