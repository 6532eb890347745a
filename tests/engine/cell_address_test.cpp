/*
 * Checks the conversion between column numbers and spreadsheet column letters in both directions,
 * and that a negative number gives an empty text and raises one notice through the Reporting it is
 * given.
 */
#include "engine/cell_address.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace duolex {
namespace {

TEST(GetExcelColumn, NamesColumnsAsSpreadsheetsDo)
{
    // Letters count in base 26 with no zero digit: 27 is 1×26+1, AA; 703 is 26²+26+1, AAA; 16384
    // is 24×676+6×26+4, XFD.
    const std::pair<int, const char*> cases[] = {
        {0, "@"}, {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {78, "BZ"},
        {702, "ZZ"}, {703, "AAA"}, {728, "AAZ"}, {16384, "XFD"},
    };
    Reporting reporting;
    for (const auto& [number, letters] : cases) {
        EXPECT_EQ(GetExcelColumn(number, reporting), QLatin1String(letters)) << number;
        // Zero turns into "@" one way only, since 0 is what the reverse reading returns for text
        // naming no column.
        if (number > 0) {
            EXPECT_EQ(GetExcelColumnNumber(QLatin1String(letters)), std::uint32_t(number)) << letters;
        }
    }
    EXPECT_EQ(GetExcelColumnNumber(QStringLiteral("xfd")), 16384u);
    // XFE would be 16385, one past XFD, so it reads as 0, as do letters with a row number and an
    // empty text.
    EXPECT_EQ(GetExcelColumnNumber(QStringLiteral("XFE")), 0u);
    EXPECT_EQ(GetExcelColumnNumber(QStringLiteral("A1")), 0u);
    EXPECT_EQ(GetExcelColumnNumber(QString()), 0u);
}

TEST(GetExcelColumn, ReportsANegativeNumberThroughTheTrap)
{
    Reporting reporting;
    test::RecordingNotifier notices(reporting);
    EXPECT_EQ(GetExcelColumn(-3, reporting), QString());
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].text,
              QStringLiteral("Column number -3 has no letters\r\nin Duolex11/7/2013.Excel1.GetExcelColumn at line 102\r\r"
                             "Please email screenshot of this message to support@corvane.dev\r\niCellNo: -3"));
}

} // namespace
} // namespace duolex
