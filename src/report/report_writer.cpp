/*
 * ReportWriter turns a comparison's texts into report.htm and visualized.htm inside one folder. It
 * builds the heading once from the two file paths. Each write call builds a frame, whose head
 * holds that heading, a fresh timestamp and the areas text, and passes it with the tail to the
 * matching DocumentBody. DocumentFolder makes its temporary folder only when a path is first asked
 * for, and every later path lies inside that same folder.
 */
#include "report/report_writer.h"

#include "common/failure.h"
#include "report/report_pieces.h"
#include "spreadsheet/value_text.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace duolex {
namespace {

// Joins `name` onto `folder` and turns the separators into the platform's own, so callers can show
// the path as it is.
QString pathIn(const QString& folder, const char* name)
{
    return QDir::toNativeSeparators(QDir(folder).filePath(QLatin1String(name)));
}

} // namespace

ReportWriter::ReportWriter(QString folder, const QString& filePath1, const QString& filePath2, CellTextFormat format,
                           ReportClock clock)
    : folder_(std::move(folder)), heading_(pieces::comparisonHeading(filePath1, filePath2)), format_(std::move(format)),
      clock_(std::move(clock))
{
}

QString ReportWriter::reportPath() const { return pathIn(folder_, "report.htm"); }
QString ReportWriter::visualizedPath() const { return pathIn(folder_, "visualized.htm"); }

QString ReportWriter::timestamp() const
{
    // Read on every call, so the two documents can show different times when written at different
    // moments.
    return format_.timestamp(clock_ ? clock_() : QDateTime::currentDateTime());
}

pieces::DocumentFrame ReportWriter::reportFrame(const ReportTexts& texts) const
{
    return pieces::reportFrame(heading_, timestamp(), texts.AreasText);
}

pieces::DocumentFrame ReportWriter::visualizedFrame(const ReportTexts& texts) const
{
    return pieces::visualizedFrame(heading_, timestamp(), texts.AreasText);
}

void ReportWriter::WriteReportDocument(ReportTexts& texts) const
{
    const pieces::DocumentFrame frame = reportFrame(texts);
    texts.ReportRows.writeDocument(frame.head, frame.tail);
}

void ReportWriter::WriteVisualizedDocument(ReportTexts& texts) const
{
    const pieces::DocumentFrame frame = visualizedFrame(texts);
    texts.VisualizedBody.writeDocument(frame.head, frame.tail);
}

DocumentFolder::DocumentFolder() = default;
DocumentFolder::~DocumentFolder() = default;

QString DocumentFolder::path()
{
    // Only the first successful call makes the folder; every later call returns that same folder.
    if (!folder_) {
        // QTemporaryDir replaces the trailing XXXXXX with random characters, so each running copy
        // gets a folder of its own.
        auto folder = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("duolex-XXXXXX")));
        if (!folder->isValid())
            throw Failure(QStringLiteral("No folder for the documents can be made in \"%1\": %2")
                              .arg(QDir::toNativeSeparators(QDir::tempPath()), folder->errorString()));
        // Kept only once it is valid, so after a failure folder_ stays empty and the next call
        // tries again.
        folder_ = std::move(folder);
    }
    return QDir::toNativeSeparators(folder_->path());
}

// Goes through path(), so asking for either document's path can make the folder or throw Failure.
QString DocumentFolder::reportPath() { return pathIn(path(), "report.htm"); }
QString DocumentFolder::visualizedPath() { return pathIn(path(), "visualized.htm"); }

} // namespace duolex
