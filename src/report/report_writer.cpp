#include "report/report_writer.h"

#include "common/failure.h"
#include "common/run_feedback.h"
#include "spreadsheet/value_text.h"
#include "report/report_pieces.h"
#include "report/results_display.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

namespace duolex {
namespace {

QString overriddenFolder;
// Removed with everything in it when the program ends.
std::unique_ptr<QTemporaryDir> privateFolder;
std::function<QDateTime()> reportClock = [] { return QDateTime::currentDateTime(); };
ResultsDisplay* installedDisplay = nullptr;
double writingSeconds = 0.0;
ReportCounts publishedCounts;

QString timestamp() { return cellTextFormat().timestamp(reportClock()); }

} // namespace

ResultsDisplay* resultsDisplay() { return installedDisplay; }
void setResultsDisplay(ResultsDisplay* display) { installedDisplay = display; }

ReportWriter::ReportWriter(QString filePath1, QString filePath2)
    : heading_(pieces::comparisonHeading(filePath1, filePath2))
{
}

pieces::DocumentText ReportWriter::reportDocument(const ReportTexts& texts) const
{
    return pieces::reportDocument(heading_, timestamp(), texts);
}

pieces::DocumentText ReportWriter::visualizedDocument(const ReportTexts& texts) const
{
    return pieces::visualizedDocument(heading_, timestamp(), texts);
}

void ReportWriter::WriteReportDocument(const ReportTexts& texts) const
{
    const pieces::DocumentText document = reportDocument(texts);
    writeDocumentFile(reportDocumentPath(), {document.head, document.body, document.tail});
}

void ReportWriter::WriteVisualizedDocument(const ReportTexts& texts) const
{
    const pieces::DocumentText document = visualizedDocument(texts);
    writeDocumentFile(visualizedDocumentPath(), {document.head, document.body, document.tail});
}

QString documentFolder()
{
    if (!overriddenFolder.isEmpty())
        return overriddenFolder;
    if (!privateFolder) {
        auto folder = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("duolex-XXXXXX")));
        if (!folder->isValid())
            throw Failure(QStringLiteral("No folder for the documents can be made in \"%1\": %2")
                              .arg(QDir::toNativeSeparators(QDir::tempPath()), folder->errorString()));
        privateFolder = std::move(folder);
    }
    return QDir::toNativeSeparators(privateFolder->path());
}

void setDocumentFolder(const QString& folder) { overriddenFolder = folder; }

QString reportDocumentPath() { return QDir::toNativeSeparators(QDir(documentFolder()).filePath(QStringLiteral("report.htm"))); }
QString visualizedDocumentPath()
{
    return QDir::toNativeSeparators(QDir(documentFolder()).filePath(QStringLiteral("visualized.htm")));
}

void setReportClock(std::function<QDateTime()> clock)
{
    reportClock = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}

std::vector<std::function<void()>> publishingSteps(const ReportTexts& texts, const QString& filePath1,
                                                   const QString& filePath2)
{
    auto writer = std::make_shared<ReportWriter>(filePath1, filePath2);
    auto timer = std::make_shared<QElapsedTimer>();
    return {
        [&texts] {
            publishedCounts = {texts.differentValues, texts.missingValues};
            const QString folder = documentFolder();
            if (!QDir().mkpath(folder))
                throw Failure(QStringLiteral("The folder \"%1\" cannot be created").arg(folder));
        },
        [] {
            // Earlier documents go first, failures ignored: the new ones replace them anyway.
            QFile::remove(reportDocumentPath());
            QFile::remove(visualizedDocumentPath());
        },
        [] {
            letPendingEventsRun();
            letPendingEventsRun();
        },
        [writer, timer, &texts] {
            timer->start();
            writer->WriteReportDocument(texts);
        },
        [writer, timer, &texts] {
            writer->WriteVisualizedDocument(texts);
            writingSeconds = timer->isValid() ? timer->nsecsElapsed() / 1e9 : 0.0;
        },
        [] {
            if (installedDisplay)
                installedDisplay->showDocuments(reportDocumentPath(), visualizedDocumentPath());
        },
    };
}

void publishDocuments(const ReportTexts& texts, const QString& filePath1, const QString& filePath2)
{
    for (const auto& step : publishingSteps(texts, filePath1, filePath2))
        step();
}

double lastWritingSeconds() { return writingSeconds; }

ReportCounts lastPublishedCounts() { return publishedCounts; }

} // namespace duolex
