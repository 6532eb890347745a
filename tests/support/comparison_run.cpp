/*
 * Supports comparison tests: ComparisonRun stands in for the results display, fans a comparison's
 * output to notices, report documents and a summary, and reads back what was shown. Free helpers
 * open and compare two workbooks, read written documents, and load golden texts.
 */
#include "support/comparison_run.h"

#include "engine/comparison_engines.h"
#include "spreadsheet/spreadsheet_session.h"

#include <QFile>

namespace duolex::test {

ComparisonRun::ComparisonRun()
    : shownNotices_(context.reporting), documents_(DocumentPublishing{folder.filePath(QStringLiteral("temp")), this,
                                    [] { return QDateTime(QDate(2013, 11, 7), QTime(18, 45, 0)); }}),
      listeners_{&shownNotices_, &documents_, &summary}
{
}

ComparisonRun::~ComparisonRun() = default;

void ComparisonRun::showDocuments(const QString& reportPath, const QString& visualizedPath)
{
    ++shown;
    bool reportBom = false, visualizedBom = false;
    report = readDocument(reportPath, &reportBom);
    visualized = readDocument(visualizedPath, &visualizedBom);
    // True only when both documents began with a byte-order mark.
    bomWritten = reportBom && visualizedBom;
}

bool compareFiles(SpreadsheetContext& context, const ComparisonRequest& request, ComparisonSink& result,
                  RunControl& control)
{
    SpreadsheetSession session;
    initializeExcelFiles(context, session, request.FilePath1, request.FilePath2);
    // When a workbook fails to open, the call ends without comparing.
    if (!session.isOpen())
        return false;
    runComparison(request, session.workbooks(), result, context.reporting, control);
    return true;
}

QString readDocument(const QString& path, bool* hadBom)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing %1>").arg(path);
    QByteArray bytes = file.readAll();
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (hadBom)
        *hadBom = bom;
    return QString::fromUtf8(bom ? bytes.mid(3) : bytes);
}

QString golden(const char* name, const QString& actual)
{
    const QString path = QStringLiteral(DUOLEX_GOLDEN_DIR "/") + QLatin1String(name);
    // Being set with any value rewrites the golden, with the fixture folder replaced by
    // @FIXTURES@.
    if (qEnvironmentVariableIsSet("DUOLEX_UPDATE_GOLDEN")) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QString(actual).replace(QStringLiteral(DUOLEX_FIXTURES_DIR), QLatin1String("@FIXTURES@")).toUtf8() + "\n");
    }
    QString text = readDocument(path);
    return text.replace(QLatin1String("@FIXTURES@"), QStringLiteral(DUOLEX_FIXTURES_DIR)).trimmed();
}

} // namespace duolex::test
