#pragma once

#include "common/run_control.h"
#include "engine/comparison_request.h"
#include "engine/comparison_sink.h"
#include "report/notice_display.h"
#include "report/report_documents.h"
#include "report/results_display.h"
#include "spreadsheet/spreadsheet_context.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

namespace duolex::test {

// A comparison run in a test, in a context of its own: documents go to a
// temporary folder, the clock reads 11/7/2013 6:45:00 PM, notices are
// recorded, and the documents that the display was handed are read back as
// text (without the byte-order mark). sink() is what the comparison reports
// to: its notices shown, the documents, and `summary`.
class ComparisonRun : public ResultsDisplay {
public:
    ComparisonRun();
    ~ComparisonRun() override;

    void showDocuments(const QString& reportPath, const QString& visualizedPath) override;
    ComparisonSink& sink() { return listeners_; }
    QString documentsFolder() const { return folder.filePath(QStringLiteral("temp")); }

    SpreadsheetContext context;
    QString report;
    QString visualized;
    int shown = 0;
    RecordingNotifier notices{context.reporting};
    QTemporaryDir folder;
    bool bomWritten = false;
    ComparisonSummary summary;

private:
    NoticeDisplay shownNotices_;
    ReportDocuments documents_;
    SinkFanOut listeners_;
};

// Reads a document written by the report writer, checking its byte-order mark.
QString readDocument(const QString& path, bool* hadBom = nullptr);

// The golden document `name` (tests/golden) with the fixture folder in place.
// With DUOLEX_UPDATE_GOLDEN=1 in the environment, `actual` is written as the
// new golden text first (review the change before committing it).
QString golden(const char* name, const QString& actual);

// What a window's run does with two workbooks, in `context`: opens both (the
// failures of opening reported as the windows report them), reads the
// request's texts into a plan, compares, and closes them. The first failure
// of a narrowed comparison reaches the caller. Returns whether both opened.
bool compareFiles(SpreadsheetContext& context, const ComparisonRequest& request, ComparisonSink& result,
                  RunControl& control = RunControl::none());

} // namespace duolex::test
