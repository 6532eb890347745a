// Workbooks saved by LibreOffice from one source in every format we read:
// each reader must give the same values, and the comparison texts the source
// lists beside each value.
#include "engine/cell_text.h"
#include "support/test_support.h"
#include "workbook/workbook_loader.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace duolex {
namespace {

QString textAt(const WorkbookData& workbook, int sheet, std::uint32_t row, std::uint32_t column)
{
    return CompareCellText(workbook.value(workbook.sheet(sheet), row, column));
}

class ValuesFixture : public testing::TestWithParam<const char*> {};

TEST_P(ValuesFixture, EveryValueReadsAsTheTextBesideIt)
{
    const auto workbook = loadWorkbook(test::fixture(QString::fromLatin1(GetParam())));
    ASSERT_EQ(workbook->sheetCount(), 4);
    EXPECT_EQ(workbook->sheet(0).name(), QStringLiteral("Values"));
    EXPECT_EQ(workbook->sheet(1).name(), QStringLiteral("Offset"));
    EXPECT_EQ(workbook->sheet(2).name(), QStringLiteral("Empty"));
    EXPECT_EQ(workbook->sheet(3).name(), QStringLiteral("Ünïcode ✓"));

    const SheetData& values = workbook->sheet(0);
    ASSERT_EQ(values.bounds().firstRow, 1u);
    ASSERT_EQ(values.bounds().lastColumn, 3u);
    int checked = 0;
    for (std::uint32_t row = 2; row <= values.bounds().lastRow; ++row) {
        const QString kind = textAt(*workbook, 0, row, 1);
        if (kind == QStringLiteral("merged")) {
            EXPECT_EQ(textAt(*workbook, 0, row, 2), QStringLiteral("spans two"));
            continue;
        }
        if (kind == QStringLiteral("false by formula") && QLatin1String(GetParam()).endsWith(QLatin1String(".xls"))) {
            // LibreOffice's xls keeps a formula's logical result as the number
            // 0 under a TRUE/FALSE format: Excel holds that number.
            EXPECT_EQ(textAt(*workbook, 0, row, 2), QStringLiteral("0"));
            ++checked;
            continue;
        }
        EXPECT_EQ(textAt(*workbook, 0, row, 2), textAt(*workbook, 0, row, 3)) << "row " << row << ": " << qPrintable(kind);
        ++checked;
    }
    EXPECT_EQ(checked, 27);

    // Texts keep what a spreadsheet keeps: inner spaces and line breaks.
    const auto find = [&](const char* kind) {
        for (std::uint32_t row = 2; row <= values.bounds().lastRow; ++row)
            if (textAt(*workbook, 0, row, 1) == QLatin1String(kind))
                return textAt(*workbook, 0, row, 2);
        return QStringLiteral("<missing>");
    };
    EXPECT_EQ(find("two lines"), QStringLiteral("first line\nsecond line"));
    EXPECT_EQ(find("inner spaces"), QStringLiteral("a   b"));
    EXPECT_EQ(find("padded text"), QStringLiteral("padded text"));
    EXPECT_EQ(*workbook->value(values, 8, 2).text, QStringLiteral("  padded text  "));

    // The used area comes from the cells that hold values.
    const CellBounds offset = workbook->sheet(1).bounds();
    EXPECT_EQ(offset.firstRow, 3u);
    EXPECT_EQ(offset.firstColumn, 3u);
    EXPECT_EQ(offset.lastRow, 7u);
    EXPECT_EQ(offset.lastColumn, 5u);
    EXPECT_TRUE(workbook->sheet(2).bounds().isEmpty());
    EXPECT_EQ(textAt(*workbook, 3, 1, 1), QStringLiteral("naïve café"));
}

INSTANTIATE_TEST_SUITE_P(AllFormats, ValuesFixture, testing::Values("values.xlsx", "values.xlsm", "values.ods", "values.xls"));

struct CellAt {
    int sheet;
    std::uint32_t row;
    std::uint32_t column;
};

// The same cells in both, but for those `except` names.
void expectSameCells(const WorkbookData& a, const WorkbookData& b, std::initializer_list<CellAt> except = {})
{
    ASSERT_EQ(a.sheetCount(), b.sheetCount());
    for (int s = 0; s < a.sheetCount(); ++s) {
        const CellBounds& boundsA = a.sheet(s).bounds();
        const CellBounds& boundsB = b.sheet(s).bounds();
        ASSERT_EQ(a.sheet(s).name(), b.sheet(s).name());
        ASSERT_EQ(boundsA.firstRow, boundsB.firstRow);
        ASSERT_EQ(boundsA.lastRow, boundsB.lastRow);
        ASSERT_EQ(boundsA.firstColumn, boundsB.firstColumn);
        ASSERT_EQ(boundsA.lastColumn, boundsB.lastColumn);
        for (std::uint32_t row = boundsA.firstRow; row <= boundsA.lastRow; ++row)
            for (std::uint32_t column = boundsA.firstColumn; column <= boundsA.lastColumn; ++column) {
                if (std::any_of(except.begin(), except.end(), [&](const CellAt& cell) {
                        return cell.sheet == s && cell.row == row && cell.column == column;
                    }))
                    continue;
                const CellValue va = a.value(a.sheet(s), row, column);
                const CellValue vb = b.value(b.sheet(s), row, column);
                EXPECT_EQ(va.type, vb.type) << "sheet " << s << " row " << row << " column " << column;
                EXPECT_EQ(CompareCellText(va), CompareCellText(vb)) << "sheet " << s << " row " << row << " column " << column;
            }
    }
}

TEST(FixtureReading, AllFormatsGiveTheSameCells)
{
    const auto xlsx = loadWorkbook(test::fixture(QStringLiteral("values.xlsx")));
    expectSameCells(*xlsx, *loadWorkbook(test::fixture(QStringLiteral("values.ods"))));
    expectSameCells(*xlsx, *loadWorkbook(test::fixture(QStringLiteral("values.xlsm"))));
    // The formula's logical result that LibreOffice's xls keeps as a number (above).
    expectSameCells(*xlsx, *loadWorkbook(test::fixture(QStringLiteral("values.xls"))), {{0, 11, 2}});
    expectSameCells(*loadWorkbook(test::fixture(QStringLiteral("simple.xlsx"))),
                    *loadWorkbook(test::fixture(QStringLiteral("simple.xls"))));
    expectSameCells(*loadWorkbook(test::fixture(QStringLiteral("dates1904.xlsx"))),
                    *loadWorkbook(test::fixture(QStringLiteral("dates1904.xls"))));
    // Comma-separated values hold text and numbers as a spreadsheet reads them.
    expectSameCells(*loadWorkbook(test::fixture(QStringLiteral("simple.xlsx"))),
                    *loadWorkbook(test::fixture(QStringLiteral("simple.csv"))));
    expectSameCells(*loadWorkbook(test::fixture(QStringLiteral("simple.xlsx"))),
                    *loadWorkbook(test::fixture(QStringLiteral("simple.ods"))));
}

TEST(FixtureReading, DatesOfThe1904SystemReadAsTheirCalendarDays)
{
    for (const char* name : {"dates1904.xlsx", "dates1904.ods", "dates1904.xls"}) {
        const auto workbook = loadWorkbook(test::fixture(QString::fromLatin1(name)));
        for (std::uint32_t row = 1; row <= 4; ++row)
            EXPECT_EQ(textAt(*workbook, 0, row, 1), textAt(*workbook, 0, row, 2)) << name << " row " << row;
        // Plain numbers are not shifted.
        EXPECT_EQ(textAt(*workbook, 0, 4, 1), QStringLiteral("100"));
    }
}

} // namespace
} // namespace duolex
