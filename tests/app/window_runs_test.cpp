// Runs from the main window that go wrong: workbooks that cannot be opened,
// and the user clicking, typing and closing while a comparison works.
#include "app/app_context.h"
#include "app/main_window.h"
#include "app/results_window.h"
#include "app/results_window_host.h"
#include "app/window_run.h"
#include "app/window_test_support.h"
#include "spreadsheet/spreadsheet_session.h"
#include "support/test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace duolex {
namespace {

using test::button;
using test::child;
using test::field;
using test::label;
using test::option;
using test::sheetList;

std::string text(const QString& value) { return value.toStdString(); }

bool sessionEmpty(const AppContext& context)
{
    const SpreadsheetSession& session = context.session;
    return !session.App1 && !session.App2 && !session.Book1 && !session.Book2;
}

// The main window holding compare-a and compare-b, nothing run yet.
class MainWindowRuns : public testing::Test {
protected:
    void SetUp() override
    {
        test::rememberWorkbooks(path1, path2);
        main.Form_Load(0);
        context.ReturnWindow.clear();
    }
    void TearDown() override { closeSessionQuietly(context.session); }

    bool resultsShown() { return host.made() && host.window()->isVisible(); }

    const QString path1 = test::fixture(QStringLiteral("compare-a.xlsx"));
    const QString path2 = test::fixture(QStringLiteral("compare-b.xlsx"));
    AppContext context;
    test::RecordingNotifier notices{context.reporting};
    test::EndProgramCounter ends{context};
    ResultsWindowHost host{context};
    MainWindow main{context};
};

TEST_F(MainWindowRuns, AWorkbookThatCannotBeOpenedIsSaidOnceAndShowsNoResults)
{
    // A folder, a picture and a file that is not there (as file 2, file 1,
    // and both): each named once with what is wrong, nothing run, no results
    // window, no instance left running.
    QTemporaryDir folder;
    const QString picture = test::writeFile(folder.path(), QStringLiteral("photo.png"),
                                            QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(64, '\x01'));
    const struct {
        QString file1, file2;
        QStringList said;
    } cases[] = {
        {path1, folder.path(), {QStringLiteral("it is a folder")}},
        {path1, picture, {QStringLiteral("photo.png\": it is not a workbook")}},
        {picture, path2, {QStringLiteral("photo.png\": it is not a workbook")}},
        {picture, folder.path(), {QStringLiteral("photo.png"), QStringLiteral("it is a folder")}},
    };
    for (const auto& run : cases) {
        notices.notices.clear();
        field(main, "Text1")->setText(run.file1);
        field(main, "Text2")->setText(run.file2);
        button(main, "PushButton5")->click();
        ASSERT_EQ(notices.notices.size(), std::size_t(run.said.size())) << text(notices.texts().join(u'\n'));
        for (int said = 0; said < run.said.size(); ++said) {
            EXPECT_TRUE(notices.texts()[said].contains(run.said[said])) << text(notices.texts()[said]);
            // The user's mistake: its own message, not the error trap's report.
            EXPECT_EQ(notices.notices[std::size_t(said)].title, QStringLiteral("Duolex"));
            EXPECT_FALSE(notices.texts()[said].contains(QStringLiteral("Please email"))) << text(notices.texts()[said]);
            EXPECT_FALSE(notices.texts()[said].contains(QStringLiteral("at line"))) << text(notices.texts()[said]);
        }
        EXPECT_FALSE(host.made()) << text(run.file1 + u' ' + run.file2);
        EXPECT_TRUE(main.isVisible());
        EXPECT_TRUE(sessionEmpty(context));
        EXPECT_EQ(context.ReturnWindow, QString());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    // The same workbooks, once they are right, compare as ever; a failure
    // after that shows no results either, not the earlier ones.
    field(main, "Text1")->setText(path1);
    field(main, "Text2")->setText(path2);
    button(main, "PushButton5")->click();
    ASSERT_TRUE(test::waitUntil([&] { return resultsShown() && !host.window()->loading(); }));
    EXPECT_EQ(context.ReturnWindow, QStringLiteral("Form1"));
    button(*host.window(), "PushButton8")->click();
    notices.notices.clear();
    field(main, "Text2")->setText(folder.path());
    button(main, "PushButton5")->click();
    EXPECT_EQ(notices.notices.size(), 1u) << text(notices.texts().join(u'\n'));
    EXPECT_FALSE(resultsShown());
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(sessionEmpty(context));
}

TEST_F(MainWindowRuns, ClicksAndTypingDuringARunAreHeldBackAndStartNothing)
{
    std::shared_ptr<SpreadsheetApp> running;
    test::AtEventPump user([&] {
        running = context.session.App1;
        ASSERT_TRUE(running);
        ASSERT_TRUE(context.run.going());
        // As the user does it: the mouse on "Start Comparing" and "Clear
        // Files", keys in a path box.
        QTest::mouseClick(button(main, "PushButton5"), Qt::LeftButton);
        QTest::mouseClick(button(main, "PushButton2"), Qt::LeftButton);
        QTest::keyClicks(field(main, "Text1"), QStringLiteral("typed"));
        // And a click that reaches a button however it comes.
        button(main, "PushButton5")->click();
        button(main, "chkNext")->click();
        EXPECT_EQ(context.session.App1, running); // the run's workbooks untouched
    });
    button(main, "PushButton5")->click();
    ASSERT_TRUE(user.acted());
    EXPECT_FALSE(context.run.going());
    EXPECT_EQ(field(main, "Text1")->text(), path1);
    EXPECT_EQ(field(main, "Text2")->text(), path2);
    // One run, to its end: its results, and compare-a's extra sheet said once.
    ASSERT_TRUE(test::waitUntil([&] { return resultsShown() && !host.window()->loading(); }));
    EXPECT_FALSE(main.isVisible());
    ASSERT_EQ(notices.notices.size(), 1u) << text(notices.texts().join(u'\n'));
    EXPECT_TRUE(notices.texts()[0].contains(QStringLiteral("OnlyInA")));
    EXPECT_TRUE(sessionEmpty(context));
    EXPECT_EQ(ends.ends, 0);

    // Input reaches the windows again once the run is over.
    button(*host.window(), "PushButton8")->click();
    QTest::mouseClick(button(main, "PushButton2"), Qt::LeftButton);
    EXPECT_EQ(field(main, "Text1")->text(), QString());
}

TEST_F(MainWindowRuns, ClosingTheWindowDuringARunCancelsItAndEndsTheProgram)
{
    test::AtEventPump user([&] { main.close(); });
    button(main, "PushButton5")->click();
    ASSERT_TRUE(user.acted());
    // Cancelled where the close came in: nothing said, nothing shown, the
    // workbooks closed, the pointer back, and the program ended once.
    EXPECT_EQ(ends.ends, 1);
    EXPECT_TRUE(notices.notices.empty()) << text(notices.texts().join(u'\n'));
    EXPECT_FALSE(resultsShown());
    EXPECT_TRUE(sessionEmpty(context));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(context.run.going());
    EXPECT_EQ(context.ReturnWindow, QString());

    // Closing while no run goes on ends the program at once, as ever.
    main.show();
    main.close();
    EXPECT_EQ(ends.ends, 2);
}

TEST_F(MainWindowRuns, EachRunStartsWithAnEmptyProgressBarAndShowingTheWindowAgainEmptiesIt)
{
    QProgressBar* progress = child<QProgressBar>(&main, "ProgressBar1");
    button(main, "PushButton5")->click();
    ASSERT_TRUE(test::waitUntil([&] { return resultsShown(); }));
    EXPECT_GT(progress->value(), progress->minimum());
    button(*host.window(), "PushButton8")->click();
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(progress->value(), progress->minimum());

    int atStart = -1;
    test::AtEventPump user([&] { atStart = progress->value(); });
    progress->setValue(progress->maximum()); // as a run that failed would leave it
    button(main, "PushButton5")->click();
    ASSERT_TRUE(user.acted());
    EXPECT_EQ(atStart, progress->minimum());
}

} // namespace
} // namespace duolex
