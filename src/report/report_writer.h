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

// The folder the documents are written to: one of this process's own, made
// in the system's temporary folder when first asked for and removed with its
// contents when the program ends, so that two running copies of the program
// never share their documents. The command-line tool sets its staging folder
// instead; tests set one of theirs. Throws Failure when none can be made.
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
