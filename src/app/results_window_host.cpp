#include "app/results_window_host.h"

#include "app/app_context.h"
#include "app/results_window.h"
#include "common/failure.h"
#include "engine/comparison_engines.h"
#include "report/notice_display.h"
#include "report/report_documents.h"
#include "report/workbook_report.h"

namespace duolex {

// The run whose results the window shows. The summary is shown once the
// documents are: both are the same run's. Its workbooks are kept (their
// cells shared with the session) with its plan, so that the workbook of the
// differences is written when the user asks for it, from the very workbooks
// and plan the documents were: a comparison costs nothing more for the
// offer.
struct ResultsWindowHost::Run {
    class Summary final : public ComparisonSummary {
    public:
        explicit Summary(ResultsWindowHost& host) : host_(host) {}
        void runStarted(const ComparisonPlan& plan) override
        {
            ComparisonSummary::runStarted(plan);
            plan_ = plan;
        }
        void comparisonEnded() override
        {
            ComparisonSummary::comparisonEnded();
            host_.window()->showSummary(text());
        }
        const ComparisonPlan& plan() const { return plan_; }

    private:
        ResultsWindowHost& host_;
        ComparisonPlan plan_;
    };

    Run(ResultsWindowHost& host, const ComparedWorkbooks& books)
        : notices(host.context_.reporting), documents(DocumentPublishing{host.context_.documents.path(), &host, {}}),
          summary(host), listeners{&notices, &documents, &summary},
          book1(std::make_shared<const Workbook>(books.book1)), book2(std::make_shared<const Workbook>(books.book2))
    {
    }

    NoticeDisplay notices;
    ReportDocuments documents;
    Summary summary;
    SinkFanOut listeners;
    const std::shared_ptr<const Workbook> book1;
    const std::shared_ptr<const Workbook> book2;
};

ResultsWindowHost::ResultsWindowHost(AppContext& context) : context_(context) { context_.results = this; }

ResultsWindowHost::~ResultsWindowHost()
{
    if (context_.results == this)
        context_.results = nullptr;
}

void ResultsWindowHost::showDocuments(const QString& reportPath, const QString& visualizedPath)
{
    window()->loadDocuments(reportPath, visualizedPath,
                            [this](const QString& path, RunControl& control) { writeWorkbook(path, control); });
}

ComparisonSink& ResultsWindowHost::listenersOfNewRun(const ComparedWorkbooks& books)
{
    run_.reset();
    run_ = std::make_unique<Run>(*this, books);
    return run_->listeners;
}

void ResultsWindowHost::forgetRun() { run_.reset(); }

void ResultsWindowHost::writeWorkbook(const QString& path, RunControl& control)
{
    if (!run_)
        throw UserMistake(QStringLiteral("The workbooks of these results are no longer open: compare them again to "
                                         "save the workbook of their differences."));
    WorkbookReport workbook(path);
    runComparison(run_->summary.plan(), ComparedWorkbooks{*run_->book1, *run_->book2}, workbook, context_.reporting,
                  control);
}

ResultsWindow* ResultsWindowHost::window()
{
    if (!window_)
        window_ = std::make_unique<ResultsWindow>(context_);
    return window_.get();
}

} // namespace duolex
