#pragma once

#include "report/results_display.h"

#include <memory>

namespace duolex {

class ResultsWindow;

// Shows published documents in the results window, which is made (hidden)
// the first time a comparison has documents to show, and kept from then on.
class ResultsWindowHost final : public ResultsDisplay {
public:
    ResultsWindowHost();
    ~ResultsWindowHost() override;

    void showDocuments(const QString& reportPath, const QString& visualizedPath) override;

    // The window, made now if no comparison has made it yet.
    ResultsWindow* window();
    bool made() const { return window_ != nullptr; }

private:
    std::unique_ptr<ResultsWindow> window_;
};

} // namespace duolex
