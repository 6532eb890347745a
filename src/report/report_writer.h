#pragma once

#include "report/document_file.h"
#include "report/report_pieces.h"
#include "report/report_texts.h"
#include "spreadsheet/value_text.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class QTemporaryDir;

namespace duolex {

// The date and time the documents' headings show.
using ReportClock = std::function<QDateTime()>;

// Builds report.htm and visualized.htm from a comparison's texts and writes
// each into `folder`: UTF-8 with a byte-order mark, so that every character
// of the workbooks survives, through a temporary file that replaces the old
// one only when complete. Each document takes the clock's time when it
// begins to be written (the current time without a clock).
class ReportWriter {
public:
    // The timestamp is written as `format` writes dates and times.
    ReportWriter(QString folder, const QString& filePath1, const QString& filePath2, CellTextFormat format,
                 ReportClock clock = {});

    QString reportPath() const;
    QString visualizedPath() const;

    void WriteReportDocument(ReportTexts& texts) const;
    void WriteVisualizedDocument(ReportTexts& texts) const;

    // The documents' heads (with the clock's time now) and tails.
    pieces::DocumentFrame reportFrame(const ReportTexts& texts) const;
    pieces::DocumentFrame visualizedFrame(const ReportTexts& texts) const;

private:
    QString timestamp() const;

    QString folder_;
    HtmlText heading_;
    CellTextFormat format_;
    ReportClock clock_;
};

// The windows' folder for the documents: one of the program's own, made in
// the system's temporary folder when first asked for and removed with its
// contents when this goes (with the program's context, as the program ends),
// so that two running copies of the program never share their documents.
class DocumentFolder {
public:
    DocumentFolder();
    ~DocumentFolder();
    DocumentFolder(const DocumentFolder&) = delete;
    DocumentFolder& operator=(const DocumentFolder&) = delete;

    // Each throws Failure when no folder can be made.
    QString path();
    QString reportPath();
    QString visualizedPath();

private:
    std::unique_ptr<QTemporaryDir> folder_;
};

} // namespace duolex
