// The sample workbooks offered by "Load Sample/Example Files" show what a
// comparison finds; this keeps them showing it.
#include "engine/cell_text.h"
#include "support/test_support.h"
#include "workbook/workbook_loader.h"

#include <QDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

TEST(SampleWorkbooks, DifferInTheWaysTheyAdvertise)
{
    const QString folder = QStringLiteral(DUOLEX_SAMPLES_DIR);
    const auto one = loadWorkbook(QDir(folder).filePath(QStringLiteral("sample1.xls")));
    const auto two = loadWorkbook(QDir(folder).filePath(QStringLiteral("sample2.xls")));
    ASSERT_EQ(one->sheetCount(), 2);
    ASSERT_EQ(two->sheetCount(), 2);
    const auto text = [](const WorkbookData& book, int sheet, std::uint32_t row, std::uint32_t column) {
        return CompareCellText(book.value(book.sheet(sheet), row, column), test::englishTexts());
    };
    EXPECT_EQ(one->sheet(0).name(), QStringLiteral("Orders"));
    EXPECT_NE(text(*one, 0, 3, 4), text(*two, 0, 3, 4));                   // a changed quantity
    EXPECT_EQ(two->value(two->sheet(0), 4, 4).type, CellType::Text);        // a number kept as text...
    EXPECT_EQ(text(*one, 0, 4, 4), text(*two, 0, 4, 4));                   // ...that still compares equal
    EXPECT_TRUE(text(*two, 0, 6, 3).isEmpty());                             // a value missing in file 2
    EXPECT_NE(text(*one, 0, 7, 6), text(*two, 0, 7, 6));                   // a changed date
    EXPECT_EQ(text(*one, 0, 7, 6), QStringLiteral("11/7/2013"));
    EXPECT_EQ(two->sheet(0).bounds().lastRow, one->sheet(0).bounds().lastRow + 2); // extra rows
    EXPECT_TRUE(text(*one, 1, 5, 4).isEmpty());                             // a value missing in file 1
    EXPECT_FALSE(text(*two, 1, 5, 4).isEmpty());
    EXPECT_EQ(text(*one, 1, 2, 2), text(*two, 1, 2, 2));                   // a trailing space is no difference
}

} // namespace
} // namespace duolex
