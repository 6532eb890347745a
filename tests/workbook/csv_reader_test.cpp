#include "engine/cell_text.h"
#include "workbook/csv/csv_reader.h"
#include "workbook/workbook_data.h"

#include <gtest/gtest.h>

namespace duolex {
namespace {

struct Read {
    WorkbookData workbook;
    explicit Read(const QByteArray& data) { readCsv(data, QStringLiteral("sheet"), workbook); }
    QString text(std::uint32_t row, std::uint32_t column) const
    {
        return CompareCellText(workbook.value(workbook.sheet(0), row, column));
    }
    CellType type(std::uint32_t row, std::uint32_t column) const
    {
        return workbook.value(workbook.sheet(0), row, column).type;
    }
};

TEST(CsvReader, ReadsQuotedFieldsAndLineEndsAsRfc4180Says)
{
    const Read csv("\xEF\xBB\xBFname,\"a, b\",\"say \"\"hi\"\"\"\r\n\"two\nlines\",,x\r\nlast");
    EXPECT_EQ(csv.text(1, 1), QStringLiteral("name"));
    EXPECT_EQ(csv.text(1, 2), QStringLiteral("a, b"));
    EXPECT_EQ(csv.text(1, 3), QStringLiteral("say \"hi\""));
    EXPECT_EQ(csv.text(2, 1), QStringLiteral("two\nlines"));
    EXPECT_EQ(csv.type(2, 2), CellType::Empty);
    EXPECT_EQ(csv.text(2, 3), QStringLiteral("x"));
    EXPECT_EQ(csv.text(3, 1), QStringLiteral("last"));
    EXPECT_EQ(csv.workbook.sheet(0).bounds().lastRow, 3u);
    EXPECT_EQ(csv.workbook.sheet(0).bounds().lastColumn, 3u);
}

TEST(CsvReader, ReadsFieldsAsASpreadsheetOpensThem)
{
    const Read csv("42,-2.50,1e3,25%,\"1,234.5\",007,TRUE,false,#N/A,2013-11-07,2013-11-07 18:45, 12 ,1.2.3,0x10,inf\n");
    const char* expected[] = {"42", "-2.5", "1000", "0.25", "1234.5", "7", "True", "False", "#N/A",
                              "11/7/2013", "11/7/2013 6:45:00 PM", "12", "1.2.3", "0x10", "inf"};
    for (std::uint32_t column = 1; column <= 15; ++column)
        EXPECT_EQ(csv.text(1, column), QLatin1String(expected[column - 1])) << column;
    EXPECT_EQ(csv.type(1, 13), CellType::Text);
    EXPECT_EQ(csv.type(1, 6), CellType::Number);
}

TEST(CsvReader, FindsTheSeparatorAndTheEncoding)
{
    const Read semicolons("a;b;c\n1;2,5;3\n");
    EXPECT_EQ(semicolons.text(1, 3), QStringLiteral("c"));
    EXPECT_EQ(semicolons.text(2, 2), QStringLiteral("2,5")); // not a number with "." decimals
    const Read tabs("a\tb\n");
    EXPECT_EQ(tabs.text(1, 2), QStringLiteral("b"));
    const Read latin1("caf\xE9,na\xEFve\n");
    EXPECT_EQ(latin1.text(1, 1), QStringLiteral("café"));
    const Read utf8("café\n");
    EXPECT_EQ(utf8.text(1, 1), QStringLiteral("café"));
    const Read unclosed("\"open, never closed\nstill");
    EXPECT_EQ(unclosed.text(1, 1), QStringLiteral("open, never closed\nstill"));
    const Read trailing("a,\n");
    EXPECT_EQ(trailing.workbook.sheet(0).bounds().lastColumn, 1u);
}

} // namespace
} // namespace duolex
