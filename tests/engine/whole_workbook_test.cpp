#include "common/failure.h"
#include "common/run_control.h"
#include "engine/comparison_engines.h"
#include "engine/whole_workbook.h"
#include "report/report_writer.h"
#include "spreadsheet/spreadsheet_session.h"
#include "support/comparison_run.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QFile>
#include <gtest/gtest.h>
#include <new>
#include <zip.h>

namespace duolex {
namespace {

class WholeWorkbookTest : public testing::Test {
protected:
    // Compares two fixtures as the main window does: open the session, run.
    void compare(const char* file1, const char* file2)
    {
        request.FilePath1 = test::fixture(QString::fromLatin1(file1));
        request.FilePath2 = test::fixture(QString::fromLatin1(file2));
        request.Mode = CompareMode::WholeWorkbook;
        test::compareFiles(run.context, request, run.sink());
    }

    test::ComparisonRun run;
    ComparisonRequest request;
};

TEST_F(WholeWorkbookTest, WritesTheDocumentsExactly)
{
    compare("compare-a.xlsx", "compare-b.xlsx");
    EXPECT_EQ(run.shown, 1);
    EXPECT_TRUE(run.bomWritten);
    EXPECT_EQ(run.report, test::golden("compare-a-b.report.htm", run.report));
    EXPECT_EQ(run.visualized, test::golden("compare-a-b.visualized.htm", run.visualized));
    EXPECT_EQ(run.summary.differentValues(), 2);
    EXPECT_EQ(run.summary.missingValues(), 5);

    // The pieces as the documents spell them, written out here once more.
    const QString b = test::fixture(QStringLiteral("compare-b.xlsx"));
    EXPECT_TRUE(run.report.contains(
        QStringLiteral("<tr><td align=left>Missing value in </td><td colspan=3 align=left>%1!<a href=\"visualized.htm#Main!B1\" "
                       "target=\"Visualized\" onclick=\"Visualized=window.open(this.href,'Visualized');Visualized.focus();\">"
                       "Main!B1</a></td></tr>").arg(b)));
    EXPECT_TRUE(run.visualized.contains(
        QStringLiteral("<td class='comment' title='Missing value: in %1!Principal!B1'><a class=\"nullhref\" href=#null "
                       "onfocus=\"this.parentElement.style.border='0.2mm solid red';\" "
                       "onblur=\"this.parentElement.style.border='0.2mm solid white';\" name=\"Main!B1\">&nbsp;1 "
                       "<span style='background-color: yellow'></span>&nbsp;</a></td>").arg(b)));
    EXPECT_TRUE(run.report.contains(QStringLiteral("<h3>11/7/2013 6:45:00 PM</h3>")));
}

TEST_F(WholeWorkbookTest, IdenticalWorkbooksGiveAnEmptyReportAndEqualCells)
{
    compare("compare-a.xlsx", "compare-a.ods");
    EXPECT_EQ(run.summary.differences(), 0);
    EXPECT_TRUE(run.report.contains(QStringLiteral("</font></p><table></table></body></html>")));
    EXPECT_FALSE(run.visualized.contains(QStringLiteral("nullhref' href")));
    EXPECT_FALSE(run.visualized.contains(QStringLiteral("class='comment'")));
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("<td class='data'>&nbsp;lonely&nbsp;</td>")));
    EXPECT_TRUE(run.notices.notices.empty());
}

TEST_F(WholeWorkbookTest, EveryFormatGivesTheSameDocuments)
{
    compare("compare-a.xlsx", "compare-b.xlsx");
    const QString report = run.report;
    compare("compare-a.xls", "compare-b.xls");
    QString fromXls = run.report;
    fromXls.replace(QLatin1String(".xls"), QLatin1String(".xlsx"));
    EXPECT_EQ(fromXls, report);
    compare("compare-a.xlsm", "compare-b.ods");
    EXPECT_EQ(run.summary.differences(), 7);
}

TEST_F(WholeWorkbookTest, MendedBehaviour)
{
    compare("compare-a.xlsx", "compare-b.xlsx");
    // Texts are escaped: markup in a cell shows as text and never runs.
    EXPECT_FALSE(run.visualized.contains(QStringLiteral("<script>alert")));
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("&nbsp;&lt;script&gt;alert(1)&lt;/script&gt;&nbsp;")));
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("it&#39;s &quot;quoted&quot;")));
    // Characters beyond any 8-bit code page survive.
    EXPECT_TRUE(run.report.contains(QStringLiteral("<td>Grüße &amp; 東京</td><td>Grüße &amp; 東京!</td>")));
    // A used range off A1 (C3:D4 against C3:E5) is drawn from A1 to its last
    // row and column, so nothing at its far edge is skipped.
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("<h3>Offset</h3><table colls=5>")));
    EXPECT_TRUE(run.report.contains(QStringLiteral("visualized.htm#Offset!E5")));
    // A sheet that file 2 lacks is compared with an empty one, with one notice.
    ASSERT_EQ(run.notices.notices.size(), 1u);
    EXPECT_TRUE(run.notices.notices[0].text.startsWith(QStringLiteral("The sheet \"OnlyInA\" (position 4) of")));
    EXPECT_EQ(run.notices.notices[0].title, QStringLiteral("Duolex"));

    // Sheets of file 2 beyond file 1's are compared too, named by file 2.
    compare("compare-b.xlsx", "compare-a.xlsx");
    EXPECT_TRUE(run.report.contains(QStringLiteral("%1!<a href=\"visualized.htm#OnlyInA!A1\"")
                                        .arg(test::fixture(QStringLiteral("compare-b.xlsx")))));
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("<h3>OnlyInA</h3>")));
}

TEST_F(WholeWorkbookTest, EveryAnchorIsUniqueAndEveryLinkReachesItsOwnCell)
{
    // sheets-b's third sheet, which sheets-a lacks, is named "Data" like
    // sheets-a's first: both have a difference at A1.
    compare("sheets-a.xlsx", "sheets-b.xlsx");
    static const QRegularExpression name(QStringLiteral(" name=\"([^\"]*)\""));
    static const QRegularExpression link(QStringLiteral("href=\"visualized\\.htm#([^\"]*)\""));
    QStringList names, links;
    for (const auto& match : name.globalMatch(run.visualized))
        names << match.captured(1);
    for (const auto& match : link.globalMatch(run.report))
        links << match.captured(1);
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size()) << names.join(u' ').toStdString();
    // Each link, in order, to the anchor of its own cell, in order.
    EXPECT_EQ(links, names);
    EXPECT_EQ(links, (QStringList{"Data!A1", "Data!C1", "Data!C2", "Data!B3", "Data!C3", "Data (2)!A1",
                                  "Data (2)!B2"}));
    // Headings and titles keep the sheet's own name.
    EXPECT_EQ(run.visualized.count(QStringLiteral("<h3>Data</h3>")), 2);
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("!Data!A1'><a class=\"nullhref\" href=#null")));
}

TEST_F(WholeWorkbookTest, ASheetWhosePartIsMissingIsComparedAsEmptyWithOneNotice)
{
    // compare-a.xlsx without the part of its sheet "Offset".
    const QString damaged = run.folder.filePath(QStringLiteral("damaged.xlsx"));
    ASSERT_TRUE(QFile::copy(test::fixture(QStringLiteral("compare-a.xlsx")), damaged));
    QFile::setPermissions(damaged, QFile::ReadOwner | QFile::WriteOwner);
    zip_t* archive = zip_open(QFile::encodeName(damaged).constData(), 0, nullptr);
    ASSERT_EQ(zip_delete(archive, zip_uint64_t(zip_name_locate(archive, "xl/worksheets/sheet2.xml", 0))), 0);
    ASSERT_EQ(zip_close(archive), 0);

    request.FilePath1 = damaged;
    request.FilePath2 = test::fixture(QStringLiteral("compare-a.xlsx"));
    request.Mode = CompareMode::WholeWorkbook;
    test::compareFiles(run.context, request, run.sink());
    ASSERT_EQ(run.notices.texts(),
              QStringList(QStringLiteral("In \"%1\", the sheet \"Offset\" is listed in the workbook, but its part is "
                                         "missing: it is compared as an empty sheet.")
                              .arg(QDir::toNativeSeparators(damaged))));
    EXPECT_EQ(run.summary.missingValues(), 4);
    EXPECT_TRUE(run.report.contains(QStringLiteral("visualized.htm#Offset!D4")));
    EXPECT_TRUE(run.visualized.contains(QStringLiteral("<h3>OnlyInA</h3>")));
}

TEST_F(WholeWorkbookTest, ALaterShorterRunLeavesNoTraceOfTheEarlierOne)
{
    compare("values.xlsx", "values.ods");
    const auto longer = run.visualized.size();
    compare("simple.xlsx", "simple.ods");
    EXPECT_LT(run.visualized.size(), longer);
    EXPECT_FALSE(run.visualized.contains(QStringLiteral("<h3>Values</h3>")));
    EXPECT_TRUE(run.visualized.endsWith(QStringLiteral("</table></body></html>")));
}

TEST_F(WholeWorkbookTest, TheCallersWorkbooksStayOpenAndCompareAgainAlike)
{
    // The comparison neither opens nor closes a workbook: the caller's stay
    // open after it, and a second run on them writes the same documents.
    SpreadsheetSession session;
    initializeExcelFiles(run.context, session, test::fixture(QStringLiteral("compare-a.xlsx")),
                         test::fixture(QStringLiteral("compare-b.xlsx")));
    ASSERT_TRUE(session.isOpen());
    request.FilePath1 = session.path1;
    request.FilePath2 = session.path2;
    request.Mode = CompareMode::WholeWorkbook;
    const ComparedWorkbooks books = session.workbooks();
    DoItByFile(readPlan(request, books), books, run.sink(), run.context.reporting, RunControl::none());
    const QString report = run.report, drawing = run.visualized;
    EXPECT_TRUE(session.isOpen() && !session.Book1->isClosed() && !session.Book2->isClosed());
    DoItByFile(readPlan(request, books), books, run.sink(), run.context.reporting, RunControl::none());
    EXPECT_EQ(run.shown, 2);
    EXPECT_EQ(run.report, report);
    EXPECT_EQ(run.visualized, drawing);
    EXPECT_TRUE(session.holds(request.FilePath1, request.FilePath2));
}

TEST_F(WholeWorkbookTest, TheRunsEndSaysWhetherEveryStatementWentThrough)
{
    compare("compare-a.xlsx", "compare-b.xlsx");
    EXPECT_TRUE(run.summary.published() && run.summary.succeeded());

    // A listener that cannot publish: the run goes on to its end, which
    // says that a statement failed; the listeners after it never
    // heard the comparison end.
    struct FailingPublisher final : ComparisonSink {
        void comparisonEnded() override { throw Failure(QStringLiteral("The disk went away")); }
    } failing;
    ComparisonSummary after;
    SinkFanOut listeners{&failing, &after};
    run.notices.notices.clear();
    test::compareFiles(run.context, request, listeners);
    EXPECT_EQ(after.differences(), 7); // counted as they came
    EXPECT_FALSE(after.published());
    EXPECT_FALSE(after.succeeded());
    ASSERT_EQ(run.notices.notices.size(), 1u); // no notice of the sheet: shown by no listener here
    EXPECT_TRUE(run.notices.texts()[0].startsWith(
        QStringLiteral("The disk went away\r\nin Duolex11/7/2013.Excel1.DoItByFile at line 182")));
}

// An allocation that fails at the `failAt`th point where a run says how
// far it got.
struct FailingAllocation final : RunControl {
    explicit FailingAllocation(int failAt) : failAt_(failAt) {}
    void progress(std::uint64_t, std::uint64_t) override
    {
        if (++calls_ == failAt_)
            throw std::bad_alloc();
    }

private:
    int failAt_;
    int calls_ = 0;
};

TEST_F(WholeWorkbookTest, RunningOutOfMemoryEndsTheRunAndPublishesNothing)
{
    compare("compare-a.xlsx", "compare-b.xlsx");
    ASSERT_EQ(run.shown, 1);
    const QString earlierReport = test::readDocument(run.documentsFolder() + QStringLiteral("/report.htm"));
    const QString earlierDrawing = test::readDocument(run.documentsFolder() + QStringLiteral("/visualized.htm"));
    run.notices.notices.clear();

    request.FilePath2 = test::fixture(QStringLiteral("compare-a.ods"));
    {
        FailingAllocation failing(2); // after the second row
        test::compareFiles(run.context, request, run.sink(), failing);
    }
    ASSERT_EQ(run.notices.notices.size(), 1u);
    EXPECT_TRUE(run.notices.texts()[0].startsWith(
        QStringLiteral("Out of memory\r\nin Duolex11/7/2013.Excel1.DoItByFile at line 136\r\r")))
        << run.notices.texts()[0].toStdString();
    EXPECT_EQ(run.shown, 1);
    EXPECT_EQ(test::readDocument(run.documentsFolder() + QStringLiteral("/report.htm")), earlierReport);
    EXPECT_EQ(test::readDocument(run.documentsFolder() + QStringLiteral("/visualized.htm")), earlierDrawing);

    // The narrowed comparisons have no trap: it reaches the caller's.
    request.Mode = CompareMode::Range;
    request.Sheet1 = 1;
    FailingAllocation failing(1);
    EXPECT_THROW(test::compareFiles(run.context, request, run.sink(), failing), std::bad_alloc);
    EXPECT_EQ(run.shown, 1);
    EXPECT_EQ(run.notices.notices.size(), 1u);
}

} // namespace
} // namespace duolex
