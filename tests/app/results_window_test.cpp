// A comparison started from the main window, and what the user does with its
// results: following report links, saving, going back.
#include "app/app_windows.h"
#include "app/drawing_pane.h"
#include "app/main_window.h"
#include "app/results_window.h"
#include "app/results_window_host.h"
#include "app/settings_store.h"
#include "app/window_test_support.h"
#include "report/report_writer.h"
#include "spreadsheet/spreadsheet_session.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <gtest/gtest.h>

namespace duolex {
namespace {

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The main window with the two sample workbooks compared, and the results
// window showing them.
class ComparedSamples : public testing::Test {
protected:
    void SetUp() override
    {
        test::rememberWorkbooks(test::fixture(QStringLiteral("compare-a.xlsx")), test::fixture(QStringLiteral("compare-b.xlsx")));
        SaveSetting(setting::kOutputFolder, output.path());
        main.Form_Load(0);
        main.PushButton5->click();
        results = host.window();
        ASSERT_TRUE(test::waitUntil([&] { return results->isVisible() && !results->loading(); }));
        // compare-a has a sheet that compare-b lacks: said once.
        ASSERT_EQ(notices.notices.size(), 1u);
        EXPECT_TRUE(notices.notices[0].text.contains(QStringLiteral("OnlyInA"))) << notices.notices[0].text.toStdString();
        notices.notices.clear();
    }
    void TearDown() override
    {
        if (spreadsheetSession().App1)
            closeExcelFiles();
    }

    int cellsIn(QWebEngineView* pane)
    {
        return test::evaluate(pane->page(), QStringLiteral("document.getElementsByTagName('td').length")).toInt();
    }

    test::RecordingNotifier notices;
    test::EndProgramCounter ends;
    QTemporaryDir output;
    ResultsWindowHost host;
    MainWindow main;
    ResultsWindow* results = nullptr;
};

TEST_F(ComparedSamples, ResultsWindowTakesOverWithBothDocumentsLoaded)
{
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(appWindows().ReturnWindow, QStringLiteral("Form1"));
    EXPECT_GT(cellsIn(results->WebBrowser2), 0);
    EXPECT_GT(cellsIn(results->WebBrowser1), 0);
    EXPECT_EQ(results->Text1->text(), output.path());
    // The comparison closed its instances.
    EXPECT_FALSE(spreadsheetSession().App1);

    // Timer1 deletes the temporary documents once the panes hold them.
    if (results->Timer1->isActive())
        ASSERT_TRUE(QSignalSpy(results->Timer1, &QTimer::timeout).wait(10000));
    EXPECT_FALSE(QFileInfo::exists(reportDocumentPath()));
    EXPECT_FALSE(QFileInfo::exists(visualizedDocumentPath()));
    EXPECT_FALSE(results->Timer1->isActive());
    EXPECT_GT(cellsIn(results->WebBrowser1), 0); // still shown
}

TEST_F(ComparedSamples, TheSummaryOfTheRunStandsAboveThePanes)
{
    EXPECT_EQ(results->lblSummary->text(), QStringLiteral("7 differences: 2 different, 5 missing"));
    // On the line of the report's caption, right of it, above the report.
    const QRect summary = results->lblSummary->geometry();
    EXPECT_GT(summary.left(), results->Label3->geometry().right());
    EXPECT_LE(summary.bottom(), results->WebBrowser2->geometry().top());
    EXPECT_LE(summary.right(), results->WebBrowser2->geometry().right());
    EXPECT_GE(summary.width(), results->fontMetrics().horizontalAdvance(results->lblSummary->text()));

    // The next run's own: the same workbook in another format.
    main.Text2->setText(test::fixture(QStringLiteral("compare-a.ods")));
    main.PushButton5->click();
    ASSERT_TRUE(test::waitUntil([&] { return !results->loading(); }));
    EXPECT_EQ(results->lblSummary->text(), QStringLiteral("No differences"));
}

TEST_F(ComparedSamples, ReportLinkBringsTheDrawingToItsCell)
{
    QSignalSpy reached(results->WebBrowser1, &DrawingPane::anchorReached);
    // The first link of the report, clicked as the user would (it targets
    // "Visualized" and calls window.open).
    const QString name = test::evaluate(results->WebBrowser2->page(),
                                        QStringLiteral("(function(){var a=document.querySelector('a[href*=\"#\"]');"
                                                       "if(!a)return '';a.click();return a.hash.substring(1);})()"))
                             .toString();
    ASSERT_FALSE(name.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !reached.isEmpty(); }));
    EXPECT_EQ(reached.first().at(0).toString(), QUrl::fromPercentEncoding(name.toUtf8()));
    EXPECT_TRUE(reached.first().at(1).toBool());
    EXPECT_EQ(test::evaluate(results->WebBrowser1->page(), QStringLiteral("document.activeElement.name")).toString(),
              reached.first().at(0).toString());
    // No window was opened, and the report is still where it was.
    EXPECT_TRUE(results->WebBrowser2->url().isLocalFile());
    EXPECT_GT(cellsIn(results->WebBrowser2), 0);
}

TEST_F(ComparedSamples, SavingWritesBothPanesAndReplacesEarlierCopies)
{
    const QString report = QDir(output.path()).filePath(QStringLiteral("report.htm"));
    const QString drawing = QDir(output.path()).filePath(QStringLiteral("visualized.htm"));
    results->PushButton6->click();
    ASSERT_EQ(notices.texts(), QStringList{QStringLiteral("Done.")});
    const QByteArray saved = contentsOf(report);
    EXPECT_TRUE(saved.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(saved.contains("<table")) << saved.left(200).toStdString();
    EXPECT_FALSE(saved.contains("<html")); // the root element's inner markup
    EXPECT_TRUE(contentsOf(drawing).contains("onblur="));

    // Saving again into the same folder replaces both, leaving nothing else.
    test::writeFile(output.path(), QStringLiteral("visualized.htm"), "earlier");
    results->PushButton6->click();
    EXPECT_EQ(notices.texts().size(), 2);
    EXPECT_EQ(notices.texts().back(), QStringLiteral("Done."));
    EXPECT_EQ(contentsOf(report), saved);
    EXPECT_TRUE(contentsOf(drawing).contains("onblur="));
    EXPECT_EQ(QDir(output.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // The disk fills while the larger of the two is written: the smaller one
    // fits, yet the earlier pair stays as it was.
    const QByteArray savedDrawing = contentsOf(drawing);
    // (The drawing's markup changes a little as its cells gain and lose the
    // focus, so the limit lies halfway between the two sizes.)
    const bool drawingLarger = savedDrawing.size() > saved.size();
    ASSERT_GT(std::abs(savedDrawing.size() - saved.size()), 2000) << saved.size() << " " << savedDrawing.size();
    {
        test::FullDisk full(quint64(saved.size() + savedDrawing.size()) / 2);
        results->PushButton6->click();
    }
    ASSERT_EQ(notices.notices.size(), 3u);
    EXPECT_EQ(notices.notices.back().title, QStringLiteral("Application Error")) << notices.texts().back().toStdString();
    EXPECT_TRUE(notices.texts().back().contains(drawingLarger ? QStringLiteral("visualized.htm") : QStringLiteral("report.htm")))
        << notices.texts().back().toStdString();
    EXPECT_EQ(contentsOf(report), saved);
    EXPECT_EQ(contentsOf(drawing), savedDrawing);
    EXPECT_EQ(QDir(output.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // A folder that is not there: said, and nothing written.
    results->Text1->setText(QDir(output.path()).filePath(QStringLiteral("gone")));
    results->PushButton6->click();
    EXPECT_EQ(notices.texts().back(), QStringLiteral("Output folder does not exist."));
    EXPECT_FALSE(QFileInfo::exists(QDir(output.path()).filePath(QStringLiteral("gone"))));
    EXPECT_EQ(GetSetting(setting::kOutputFolder, {}), results->Text1->text());
}

TEST_F(ComparedSamples, BackReturnsToTheMainWindowAndClosingEndsTheProgram)
{
    results->PushButton8->click();
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(results->isVisible());

    // A second comparison shows the same results window again.
    main.PushButton5->click();
    ASSERT_TRUE(test::waitUntil([&] { return results->isVisible() && !results->loading(); }));
    EXPECT_EQ(host.window(), results);
    EXPECT_FALSE(main.isVisible());

    results->close();
    EXPECT_EQ(ends.ends, 1);
}

} // namespace
} // namespace duolex
