#include "common/error_trap.h"
#include "common/failure.h"
#include "support/test_support.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

namespace duolex {
namespace {

TEST(ErrorTrap, ReportsTheFailingStatementAndGoesOnWithTheNext)
{
    Reporting reporting;
    test::RecordingNotifier notices(reporting);
    ErrorTrap trap(reporting, "Excel1", "initializeExcelFiles");
    std::vector<int> ran;

    EXPECT_TRUE(trap.run(100, [&] { ran.push_back(100); }));
    EXPECT_FALSE(trap.run(102, [&] { throw Failure(QStringLiteral("No such file")); }));
    EXPECT_FALSE(trap.run(104, [&] { throw std::runtime_error("library failure"); }));
    EXPECT_FALSE(trap.run(106, [&] { throw 42; }));
    EXPECT_TRUE(trap.run(108, [&] { ran.push_back(108); }));

    EXPECT_EQ(ran, (std::vector<int>{100, 108}));
    EXPECT_EQ(trap.failures(), 3);
    ASSERT_EQ(notices.notices.size(), 3u);
    const Notice& first = notices.notices[0];
    EXPECT_EQ(first.title, QStringLiteral("Application Error"));
    EXPECT_EQ(first.icon, NoticeIcon::Warning);
    EXPECT_EQ(first.text, QStringLiteral("No such file\r\nin Duolex11/7/2013.Excel1.initializeExcelFiles at line 102\r\r"
                                         "Please email screenshot of this message to support@corvane.dev"));
    EXPECT_TRUE(notices.notices[1].text.startsWith(QStringLiteral("library failure\r\n")));
    EXPECT_TRUE(notices.notices[2].text.contains(QStringLiteral("at line 106")));
}

TEST(ErrorTrap, AppendsItsDetailAfterTheAddress)
{
    EXPECT_EQ(errorReportText(QStringLiteral("Invalid"), QStringLiteral("Excel1.GetExcelColumn"), 102,
                              QStringLiteral("iCellNo: -3")),
              QStringLiteral("Invalid\r\nin Duolex11/7/2013.Excel1.GetExcelColumn at line 102\r\r"
                             "Please email screenshot of this message to support@corvane.dev\r\niCellNo: -3"));
}

// The busy pointer of a window's statement, shown while the statement runs.
struct BusyWhile {
    explicit BusyWhile(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyWhile() { busy_ = false; }
    bool& busy_;
};

TEST(ErrorTrap, RunningOutOfMemoryEndsTheWholeRunWithOneReport)
{
    Reporting reporting;
    test::RecordingNotifier notices(reporting);
    bool busy = false;
    std::vector<int> ran;
    // A module procedure (Excel1) called from a window's statement hands the
    // failure on; the window's trap reports it and runs nothing more.
    const auto engine = [&] {
        ErrorTrap trap(reporting, "Excel1", "DoItByFile");
        trap.run(100, [&] { ran.push_back(100); });
        trap.run(150, [] { throw std::bad_alloc(); });
        trap.run(182, [&] { ran.push_back(182); }); // publishing: never reached
    };
    ErrorTrap window(reporting, "Form1", "PushButton5_Click");
    EXPECT_TRUE(window.run(104, [&] { ran.push_back(104); }));
    EXPECT_FALSE(window.run(106, [&] {
        const BusyWhile pointer(busy);
        engine();
    }));
    EXPECT_FALSE(window.run(110, [&] { ran.push_back(110); })); // no results window
    EXPECT_EQ(ran, (std::vector<int>{104, 100}));
    EXPECT_TRUE(window.ended());
    EXPECT_FALSE(busy); // gone with the statement, before the report
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].text.section(QLatin1Char('\r'), 0, 0), QStringLiteral("Out of memory"));
    EXPECT_TRUE(notices.notices[0].text.contains(QStringLiteral("Form1.PushButton5_Click at line 106")));

    // Called from no statement, a module procedure ends itself; a reader's
    // description of what ran out is kept; a silent trap still says it.
    notices.notices.clear();
    ErrorTrap session(reporting, "Excel1", "initializeExcelFiles");
    session.run(132, [] { throw OutOfMemory(QStringLiteral("Cannot open \"a.xlsx\": there is not enough memory to read it.")); });
    EXPECT_FALSE(session.run(136, [&] { ran.push_back(136); }));
    ErrorTrap picking(reporting, "Form2", "PushButton7_Click", ErrorTrap::Reports::Silent);
    picking.run(100, [] { throw std::bad_alloc(); });
    picking.run(102, [] { throw Failure(QStringLiteral("cancelled")); });
    EXPECT_EQ(ran, (std::vector<int>{104, 100}));
    ASSERT_EQ(notices.notices.size(), 2u);
    EXPECT_TRUE(notices.notices[0].text.startsWith(QStringLiteral("Cannot open \"a.xlsx\": there is not enough memory")));
    EXPECT_TRUE(notices.notices[1].text.startsWith(QStringLiteral("Out of memory\r\nin Duolex11/7/2013.Form2.")));

    // Nested module procedures hand it on to the outermost statement.
    ErrorTrap outer(reporting, "DuolexDiff", "Compare");
    outer.run(100, [&] {
        ErrorTrap first(reporting, "Excel1", "DoItByFile");
        first.run(182, [&] {
            ErrorTrap second(reporting, "Excel1", "GetExcelColumn");
            second.run(102, [] { throw std::bad_alloc(); });
            ADD_FAILURE() << "resumed after the failed allocation";
        });
        ADD_FAILURE() << "resumed after the failed allocation";
    });
    EXPECT_TRUE(outer.ended());
    EXPECT_EQ(notices.notices.size(), 3u);

    // A procedure that an event starts while a statement waits in a loop of
    // its own (a message box, a dialog), or while a comparison lets events
    // run, was called by no statement: it ends itself, and the statement
    // that waited goes on.
    notices.notices.clear();
    bool handlerWentOn = false;
    ErrorTrap saving(reporting, "Form3", "PushButton6_Click");
    EXPECT_TRUE(saving.run(110, [&] {
        QEventLoop loop;
        QTimer::singleShot(0, [&] {
            ErrorTrap column(reporting, "Excel1", "GetExcelColumn");
            column.run(102, [] { throw std::bad_alloc(); });
            handlerWentOn = true;
            loop.quit();
        });
        loop.exec();
    }));
    EXPECT_TRUE(handlerWentOn);
    ErrorTrap comparison(reporting, "Excel1", "DoItByFile");
    EXPECT_TRUE(comparison.run(138, [&] {
        const ErrorTrap::EventsRun events(reporting);
        ErrorTrap column(reporting, "Excel1", "GetExcelColumn");
        column.run(102, [] { throw std::bad_alloc(); });
    }));
    ASSERT_EQ(notices.notices.size(), 2u);
    EXPECT_TRUE(notices.texts()[0].contains(QStringLiteral("Excel1.GetExcelColumn at line 102")));
    EXPECT_TRUE(notices.texts()[1].contains(QStringLiteral("Excel1.GetExcelColumn at line 102")));
}

TEST(ErrorTrap, ACancelledRunEndsLikeOneOutOfMemoryButSaysNothingAndFailuresAreCounted)
{
    Reporting reporting;
    test::RecordingNotifier notices(reporting);
    bool busy = false;
    std::vector<int> ran;
    const long long before = reporting.failuresCounted();
    // Cancelled at an event pump inside the engine: handed on to the
    // window's statement, which ends its procedure without a report.
    const auto engine = [&] {
        ErrorTrap trap(reporting, "Excel1", "DoItByFile");
        trap.run(100, [&] { ran.push_back(100); });
        trap.run(138, [] { throw RunCancelled(); });
        trap.run(182, [&] { ran.push_back(182); });
    };
    ErrorTrap window(reporting, "Form1", "PushButton5_Click");
    EXPECT_FALSE(window.run(106, [&] {
        const BusyWhile pointer(busy);
        engine();
    }));
    EXPECT_FALSE(window.run(110, [&] { ran.push_back(110); }));
    EXPECT_EQ(ran, std::vector<int>{100});
    EXPECT_TRUE(window.ended());
    EXPECT_FALSE(busy); // gone with the statement, before the report
    EXPECT_TRUE(notices.notices.empty());
    EXPECT_EQ(window.failures(), 0); // a cancel is no failure
    EXPECT_EQ(reporting.failuresCounted(), before);

    // Every failure of every trap counts, the silent ones too.
    ErrorTrap session(reporting, "Excel1", "initializeExcelFiles");
    session.run(136, [] { throw Failure(QStringLiteral("Cannot open")); });
    ErrorTrap picking(reporting, "Form2", "PushButton7_Click", ErrorTrap::Reports::Silent);
    picking.run(100, [] { throw Failure(QStringLiteral("cancelled")); });
    EXPECT_EQ(reporting.failuresCounted(), before + 2);
    EXPECT_EQ(notices.notices.size(), 1u);
}

TEST(ErrorTrap, AMistakeOfTheUsersIsItsOwnMessageAndACancelledQuestionSaysNothing)
{
    Reporting reporting;
    test::RecordingNotifier notices(reporting);
    const long long before = reporting.failuresCounted();
    std::vector<int> ran;
    // A mistake: the message as it stands (escaped), titled "Duolex", without
    // the place and the support address; the procedure goes on as after any
    // failure.
    ErrorTrap session(reporting, "Excel1", "initializeExcelFiles");
    EXPECT_FALSE(session.run(132, [] { throw UserMistake(QStringLiteral("Cannot open \"a\nb.xlsx\": it is a folder.")); }));
    EXPECT_TRUE(session.run(136, [&] { ran.push_back(136); }));
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].text, QStringLiteral("Cannot open \"a\\nb.xlsx\": it is a folder."));
    EXPECT_EQ(notices.notices[0].title, QStringLiteral("Duolex"));
    EXPECT_EQ(notices.notices[0].kind, NoticeKind::Mistake);
    EXPECT_EQ(session.failures(), 1);
    // A silent trap says nothing of it either.
    ErrorTrap picking(reporting, "Form2", "PickRange", ErrorTrap::Reports::Silent);
    picking.run(100, [] { throw UserMistake(QStringLiteral("wrong")); });
    EXPECT_EQ(notices.notices.size(), 1u);

    // A question cancelled in a module procedure is handed on to the
    // window's statement, which fails without a word; the window's
    // procedure goes on.
    const auto opening = [&] {
        ErrorTrap trap(reporting, "Excel1", "initializeExcelFiles");
        trap.run(132, [] { throw QuestionCancelled(); });
        trap.run(136, [&] { ran.push_back(1136); }); // file 2 is not asked for
    };
    ErrorTrap window(reporting, "Form1", "PushButton5_Click");
    EXPECT_FALSE(window.run(104, opening));
    EXPECT_TRUE(window.run(106, [&] { ran.push_back(106); }));
    EXPECT_FALSE(window.ended());
    EXPECT_EQ(window.failures(), 1);
    EXPECT_EQ(ran, (std::vector<int>{136, 106}));
    EXPECT_EQ(notices.notices.size(), 1u);
    // Each counted, so that no results follow.
    EXPECT_EQ(reporting.failuresCounted(), before + 3);
}

TEST(MessageText, QuotedTextIsShortAndCannotActOnATerminal)
{
    EXPECT_EQ(quotedText(u"Sheet1"), QStringLiteral("Sheet1"));
    // Escapes: clearing the screen, a line of its own, bidirectional reordering.
    EXPECT_EQ(quotedText(u"a\x1b[2J\r\n0 differences\tx\x7f\u009b\u202e!"),
              QStringLiteral("a\\x1B[2J\\r\\n0 differences\\tx\\x7F\\x9B\\u202E!"));
    EXPECT_EQ(quotedText(u"Grüße Ω C:\\Data"), QStringLiteral("Grüße Ω C:\\Data"));
    // Cut at 100 characters, a character outside the 16-bit range kept whole.
    const QString long1 = QString(200, QLatin1Char('x'));
    EXPECT_EQ(quotedText(long1), QString(100, QLatin1Char('x')) + QChar(0x2026));
    const QString pair = QString(99, QLatin1Char('y')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("zz");
    EXPECT_EQ(quotedText(pair), QString(99, QLatin1Char('y')) + QChar(0x2026));
    EXPECT_EQ(quotedText(QString(100, QLatin1Char('x'))), QString(100, QLatin1Char('x')));
    EXPECT_EQ(quotedText(u"abcdef", 3), QStringLiteral("abc") + QChar(0x2026));

    // A notice's lines, each escaped: a text it quotes cannot start a line.
    EXPECT_EQ(terminalLines(QStringLiteral("first\r\nsecond\r\rthird\x1b]0;title\x07")),
              (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third\\x1B]0;title\\x07")}));
    // The error report escapes what it quotes; its own line breaks stay.
    const QString report = errorReportText(QStringLiteral("bad\nline\x1b"), QStringLiteral("Excel1.DoItByFile"), 150);
    EXPECT_TRUE(report.startsWith(QStringLiteral("bad\\nline\\x1B\r\nin Duolex11/7/2013.Excel1.DoItByFile at line 150\r\r")));
}

} // namespace
} // namespace duolex
