#pragma once

#include "common/run_control.h"
#include "engine/comparison_sink.h"
#include "spreadsheet/workbook.h"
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

    // The listeners of a comparison of `books` whose results the window
    // shows, made afresh for each run: its notices shown together, the
    // documents written into the context's folder for them and loaded into
    // the panes, and the summary of the differences above them. Throws
    // Failure when no folder for the documents can be made.
    ComparisonSink& listenersOfNewRun(const ComparedWorkbooks& books);
    // Lets the last run's workbooks go, before others are opened: two pairs
    // are never held at once.
    void forgetRun();
    // The workbook of the differences of the results shown, written at
    // `path` by comparing their workbooks again with the same plan.
    void writeWorkbook(const QString& path, RunControl& control);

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
