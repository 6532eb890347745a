#pragma once

#include "engine/comparison_sink.h"
#include "report/results_display.h"

#include <memory>

namespace duolex {

struct AppContext;
class ResultsWindow;

// Shows published documents in the results window, which is made (hidden)
// the first time a comparison has documents to show, and kept from then on.
class ResultsWindowHost final : public ResultsDisplay {
public:
    explicit ResultsWindowHost(AppContext& context);
    ~ResultsWindowHost() override;

    void showDocuments(const QString& reportPath, const QString& visualizedPath) override;

    // The listeners of a comparison whose results the window shows, made
    // afresh for each run: its notices shown together, the documents written
    // into the context's folder for them and loaded into the panes,
    // and the summary of the differences above them. Throws Failure when no
    // folder for the documents can be made.
    ComparisonSink& listenersOfNewRun();

    // The window, made now if no comparison has made it yet.
    ResultsWindow* window();
    bool made() const { return window_ != nullptr; }

private:
    struct Run;
    AppContext& context_;
    std::unique_ptr<ResultsWindow> window_;
    std::unique_ptr<Run> run_;
};

} // namespace duolex
