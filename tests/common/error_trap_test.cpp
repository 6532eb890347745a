#include "common/error_trap.h"
#include "common/failure.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace duolex {
namespace {

TEST(ErrorTrap, ReportsTheFailingStatementAndGoesOnWithTheNext)
{
    test::RecordingNotifier notices;
    ErrorTrap trap("Excel1", "initializeExcelFiles");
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

} // namespace
} // namespace duolex
