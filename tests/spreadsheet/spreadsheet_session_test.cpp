#include "common/failure.h"
#include "spreadsheet/spreadsheet_session.h"
#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

class SpreadsheetSessionTest : public testing::Test {
protected:
    SpreadsheetContext context;
    test::RecordingNotifier notices{context.reporting};
    SpreadsheetSession session;
};

TEST_F(SpreadsheetSessionTest, OpensEachFileInAFreshInstanceOfItsOwn)
{
    const QString path = test::fixture(QStringLiteral("values.xlsx"));
    initializeExcelFiles(context, session, path, path);
    ASSERT_TRUE(session.isOpen());
    EXPECT_NE(session.App1, session.App2);
    EXPECT_NE(session.Book1, session.Book2);
    EXPECT_EQ(session.Book1->FullName(), path);

    const auto firstApp = session.App1;
    const auto firstBook = session.Book1;
    initializeExcelFiles(context, session, path, test::fixture(QStringLiteral("simple.ods")));
    EXPECT_TRUE(firstApp->hasQuit());
    EXPECT_TRUE(firstBook->isClosed());
    EXPECT_NE(session.App1, firstApp);
    EXPECT_EQ(session.App1->Workbooks().count(), 1);
    EXPECT_EQ(session.Book2->Sheets()(1).name(), QStringLiteral("simple"));
    EXPECT_TRUE(notices.notices.empty());
}

TEST_F(SpreadsheetSessionTest, HoldsItsFilesUntilOneChangesOnDisk)
{
    QTemporaryDir folder;
    const QString path1 = folder.filePath(QStringLiteral("a.xlsx")), path2 = folder.filePath(QStringLiteral("b.xlsx"));
    ASSERT_TRUE(QFile::copy(test::fixture(QStringLiteral("values.xlsx")), path1));
    ASSERT_TRUE(QFile::copy(test::fixture(QStringLiteral("values.xlsx")), path2));
    EXPECT_FALSE(session.holds(path1, path2));
    initializeExcelFiles(context, session, path1, path2);
    EXPECT_TRUE(session.holds(path1, path2));
    EXPECT_FALSE(session.holds(path2, path1));
    // Saved again by another program: its modification time moves.
    QFile file(path2);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(session.modified2.addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_FALSE(session.holds(path1, path2));
}

TEST_F(SpreadsheetSessionTest, AnEmptyPathLeavesTheSessionAsItIs)
{
    initializeExcelFiles(context, session, test::fixture(QStringLiteral("values.xlsx")), QString());
    EXPECT_FALSE(session.App1);
    const QString path = test::fixture(QStringLiteral("values.ods"));
    initializeExcelFiles(context, session, path, path);
    const auto app = session.App1;
    initializeExcelFiles(context, session, QString(), path);
    EXPECT_EQ(session.App1, app);
    EXPECT_FALSE(app->hasQuit());
}

TEST_F(SpreadsheetSessionTest, AFileThatCannotBeOpenedIsReportedOnceAndTheOtherStillOpens)
{
    const QString missing = QStringLiteral("/nonexistent/book.xlsx");
    initializeExcelFiles(context, session, missing, test::fixture(QStringLiteral("values.xlsx")));
    // The user's mistake, not a fault of the program: its own message, with
    // neither the place it failed at nor whom to tell.
    ASSERT_EQ(notices.notices.size(), 1u) << notices.texts().join(u'\n').toStdString();
    EXPECT_EQ(notices.notices[0].text, QStringLiteral("Cannot open \"/nonexistent/book.xlsx\": there is no such file."));
    EXPECT_EQ(notices.notices[0].title, QStringLiteral("Duolex"));
    EXPECT_EQ(notices.notices[0].kind, NoticeKind::Mistake);
    EXPECT_FALSE(session.App1 || session.Book1);
    EXPECT_TRUE(session.App2 && session.Book2);
    EXPECT_FALSE(session.isOpen());

    // The same for file 2: its reason at 136, and file 1 open.
    QTemporaryDir folder;
    initializeExcelFiles(context, session, test::fixture(QStringLiteral("values.xlsx")), folder.path());
    ASSERT_EQ(notices.notices.size(), 2u) << notices.texts().join(u'\n').toStdString();
    EXPECT_EQ(notices.notices[1].text, QStringLiteral("Cannot open \"%1\": it is a folder, not a file.").arg(folder.path()));
    EXPECT_TRUE(session.App1 && session.Book1);
    EXPECT_FALSE(session.App2 || session.Book2);
}

// The password of an encrypted workbook is asked of the notifier on this
// thread, file 2's too (read ahead on another): a wrong one asks again and
// says so; a cancel fails that open without a word.
TEST_F(SpreadsheetSessionTest, EncryptedWorkbooksAskForTheirPasswords)
{
    const QString agile = test::fixture(QStringLiteral("encrypted-agile.xlsx"));
    const QString rc4 = test::fixture(QStringLiteral("encrypted-rc4.xls"));
    notices.passwords = {QStringLiteral("guess"), QStringLiteral("secret"), QStringLiteral("secret")};
    initializeExcelFiles(context, session, agile, rc4);
    EXPECT_TRUE(session.isOpen());
    EXPECT_TRUE(notices.notices.empty());
    ASSERT_EQ(notices.prompts.size(), 3u);
    EXPECT_EQ(notices.prompts[0].path, agile);
    EXPECT_EQ(notices.prompts[0].fileNumber, 1);
    EXPECT_FALSE(notices.prompts[0].wrongBefore);
    EXPECT_TRUE(notices.prompts[1].wrongBefore);
    EXPECT_EQ(notices.prompts[2].path, rc4);
    EXPECT_EQ(notices.prompts[2].fileNumber, 2);
    EXPECT_FALSE(notices.prompts[2].wrongBefore);

    // Excel's default password opens silently; a cancel says nothing (and
    // the workbook of an instance that never started is not asked for).
    notices.prompts.clear();
    notices.passwords = {std::nullopt};
    initializeExcelFiles(context, session, rc4, test::fixture(QStringLiteral("default-agile.xlsx")));
    ASSERT_EQ(notices.prompts.size(), 1u);
    EXPECT_TRUE(notices.notices.empty()) << notices.texts().join(u'\n').toStdString();
    EXPECT_FALSE(session.App1);
    EXPECT_TRUE(session.App2 && session.Book2);

    // Called from a statement of a window, the cancel ends the run there:
    // file 2 is not opened, and that statement fails without a word.
    session = SpreadsheetSession{};
    notices.prompts.clear();
    notices.passwords = {std::nullopt};
    ErrorTrap window(context.reporting, "Form1", "PushButton5_Click");
    EXPECT_FALSE(window.run(104, [&] { initializeExcelFiles(context, session, agile, rc4); }));
    EXPECT_EQ(window.failures(), 1);
    EXPECT_FALSE(window.ended()); // its next statements run
    EXPECT_EQ(notices.prompts.size(), 1u);
    EXPECT_TRUE(notices.notices.empty());
    EXPECT_FALSE(session.App1 || session.App2);
}

TEST_F(SpreadsheetSessionTest, ClosingEndsBothInstancesAndFailsOnAnEmptyHandle)
{
    const QString path = test::fixture(QStringLiteral("values.xlsx"));
    initializeExcelFiles(context, session, path, path);
    const auto app1 = session.App1;
    const auto app2 = session.App2;
    closeExcelFiles(session);
    EXPECT_FALSE(session.App1 || session.App2 || session.Book1 || session.Book2);
    EXPECT_TRUE(app1->hasQuit() && app2->hasQuit());

    EXPECT_THROW(closeExcelFiles(session), Failure);
    // Each statement on its own: an instance that is not running fails all
    // but the clearing ones.
    EXPECT_THROW(setAlertsOff(session, 2), Failure);
    EXPECT_THROW(closeWorkbooksOf(session, 1), Failure);
    EXPECT_THROW(quitInstance(session, 2), Failure);
    EXPECT_NO_THROW(clearWorkbook(session, 1));
    EXPECT_NO_THROW(clearInstance(session, 2));
}

} // namespace
} // namespace duolex
