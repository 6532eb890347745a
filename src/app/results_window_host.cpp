#include "app/results_window_host.h"

#include "app/app_context.h"
#include "app/results_window.h"
#include "report/notice_display.h"
#include "report/report_documents.h"

namespace duolex {

// The summary is shown once the documents are: both are the same run's.
struct ResultsWindowHost::Run {
    class Summary final : public ComparisonSummary {
    public:
        explicit Summary(ResultsWindowHost& host) : host_(host) {}
        void comparisonEnded() override
        {
            ComparisonSummary::comparisonEnded();
            host_.window()->showSummary(text());
        }

    private:
        ResultsWindowHost& host_;
    };

    explicit Run(ResultsWindowHost& host)
        : notices(host.context_.reporting), documents(DocumentPublishing{host.context_.documents.path(), &host, {}}),
          summary(host),
          listeners{&notices, &documents, &summary}
    {
    }

    NoticeDisplay notices;
    ReportDocuments documents;
    Summary summary;
    SinkFanOut listeners;
};

ResultsWindowHost::ResultsWindowHost(AppContext& context) : context_(context) { context_.results = this; }

ResultsWindowHost::~ResultsWindowHost()
{
    if (context_.results == this)
        context_.results = nullptr;
}

void ResultsWindowHost::showDocuments(const QString& reportPath, const QString& visualizedPath)
{
    window()->loadDocuments(reportPath, visualizedPath);
}

ComparisonSink& ResultsWindowHost::listenersOfNewRun()
{
    run_.reset();
    run_ = std::make_unique<Run>(*this);
    return run_->listeners;
}

ResultsWindow* ResultsWindowHost::window()
{
    if (!window_)
        window_ = std::make_unique<ResultsWindow>(context_);
    return window_.get();
}

} // namespace duolex
