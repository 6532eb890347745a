#pragma once

#include "report/document_file.h"
#include "report/report_pieces.h"
#include "report/report_texts.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

namespace duolex {

// Builds report.htm and visualized.htm from a comparison's texts and writes
// each in one piece: UTF-8 with a byte-order mark, so that every character of
// the workbooks survives, through a temporary file that replaces the old one
// only when complete.
class ReportWriter {
public:
    ReportWriter(QString filePath1, QString filePath2);

    void WriteReportDocument(const ReportTexts& texts) const;
    void WriteVisualizedDocument(const ReportTexts& texts) const;

    pieces::DocumentText reportDocument(const ReportTexts& texts) const;
    pieces::DocumentText visualizedDocument(const ReportTexts& texts) const;

private:
    QString heading_;
};

// The folder the documents go to: "temp" in the program folder, or in the
// per-user cache folder when the program folder cannot be written (an
// installed copy). Tests may set another.
QString documentFolder();
void setDocumentFolder(const QString& folder);
QString reportDocumentPath();
QString visualizedDocumentPath();

// The clock the documents' headings read (tests fix it).
void setReportClock(std::function<QDateTime()> clock);


// The publishing sequence as separate statements, so that a caller with an
// error trap numbers them: create the folder, delete the earlier documents,
// let events run twice, write the report, write the drawing, show both.
std::vector<std::function<void()>> publishingSteps(const ReportTexts& texts, const QString& filePath1,
                                                   const QString& filePath2);
// Runs those steps; the first failure reaches the caller.
void publishDocuments(const ReportTexts& texts, const QString& filePath1, const QString& filePath2);

// The numbers of report rows of the last documents published.
ReportCounts lastPublishedCounts();

// Seconds the last publishing spent building and writing the documents.
double lastWritingSeconds();

} // namespace duolex
