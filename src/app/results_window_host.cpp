#include "app/results_window_host.h"

#include "app/app_context.h"
#include "app/results_window.h"
#include "report/notice_display.h"
#include "report/report_documents.h"
#include "report/workbook_report.h"

#include <QDir>
#include <QFile>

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
        : notices(host.context_.reporting),
          workbookPath(QDir(host.context_.documents.path()).filePath(QStringLiteral("differences.xlsx"))),
          workbook(workbookPath), documents(DocumentPublishing{host.context_.documents.path(), &host, {}}),
          summary(host),
          listeners{&notices, &workbook, &documents, &summary}
    {
    }

    NoticeDisplay notices;
    // Written before the documents are published, which hands it to the window with them.
    QString workbookPath;
    WorkbookReport workbook;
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
    // The window keeps its own link to the workbook; the published one goes at once.
    const QString workbook = run_ && QFile::exists(run_->workbookPath) ? run_->workbookPath : QString();
    window()->loadDocuments(reportPath, visualizedPath, workbook);
    if (!workbook.isEmpty())
        QFile::remove(workbook);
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
