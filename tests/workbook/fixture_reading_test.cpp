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
    return CompareCellText(workbook.value(workbook.sheet(sheet), row, column), test::englishTexts());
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
        // LibreOffice saves a comparison's result to xlsx and xls as a number
        // formatted "TRUE";"TRUE";"FALSE"; Excel holds that number, not FALSE.
        if (kind == QStringLiteral("false by formula") && !QLatin1String(GetParam()).endsWith(QLatin1String(".ods"))) {
            EXPECT_EQ(workbook->value(values, row, 2).type, CellType::Number);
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

// The cells of two workbooks, all alike but those `apart`.
void expectSameCells(const WorkbookData& a, const WorkbookData& b, std::initializer_list<CellAt> apart = {})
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
                if (std::any_of(apart.begin(), apart.end(), [&](const CellAt& cell) {
                        return cell.sheet == s && cell.row == row && cell.column == column;
                    }))
                    continue;
                const CellValue va = a.value(a.sheet(s), row, column);
                const CellValue vb = b.value(b.sheet(s), row, column);
                EXPECT_EQ(va.type, vb.type) << "sheet " << s << " row " << row << " column " << column;
                EXPECT_EQ(CompareCellText(va, test::englishTexts()), CompareCellText(vb, test::englishTexts())) << "sheet " << s << " row " << row << " column " << column;
            }
    }
}

TEST(FixtureReading, AllFormatsGiveTheSameCells)
{
    const auto xlsx = loadWorkbook(test::fixture(QStringLiteral("values.xlsx")));
    // B11 is the comparison LibreOffice keeps as a boolean in ods and as a
    // number in the Excel formats.
    expectSameCells(*xlsx, *loadWorkbook(test::fixture(QStringLiteral("values.ods"))), {{0, 11, 2}});
    expectSameCells(*xlsx, *loadWorkbook(test::fixture(QStringLiteral("values.xlsm"))));
    expectSameCells(*xlsx, *loadWorkbook(test::fixture(QStringLiteral("values.xls"))));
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

// Numbers under date, time and date-time formats that are no day Excel shows
// (negative, or past 31 December 9999 in the workbook's date system) are
// handed out as the numbers they are; the days up to the last are dates.
class DatesBeyondFixture : public testing::TestWithParam<const char*> {};

TEST_P(DatesBeyondFixture, NumbersThatAreNoDayReadAsNumbers)
{
    const auto workbook = loadWorkbook(test::fixture(QString::fromLatin1(GetParam())));
    const SheetData& sheet = workbook->sheet(0);
    const bool system1904 = QLatin1String(GetParam()).contains(QLatin1String("1904"));
    ASSERT_EQ(sheet.bounds().lastRow, system1904 ? 7u : 13u);
    int numbers = 0;
    for (std::uint32_t row = 1; row <= sheet.bounds().lastRow; ++row) {
        const QString kind = textAt(*workbook, 0, row, 1);
        const QString expected = textAt(*workbook, 0, row, 3);
        EXPECT_EQ(textAt(*workbook, 0, row, 2), expected) << qPrintable(kind);
        const bool isNumber = !expected.contains(QLatin1Char('/')) && !expected.contains(QLatin1Char(':'));
        EXPECT_EQ(workbook->value(sheet, row, 2).type, isNumber ? CellType::Number : CellType::Date)
            << qPrintable(kind);
        numbers += isNumber;
    }
    EXPECT_EQ(numbers, system1904 ? 5 : 9);
}

INSTANTIATE_TEST_SUITE_P(AllFormats, DatesBeyondFixture,
                         testing::Values("dates-beyond.xlsx", "dates-beyond.xlsm", "dates-beyond.ods",
                                         "dates-beyond.xls", "dates-beyond1904.xlsx", "dates-beyond1904.xlsm",
                                         "dates-beyond1904.ods", "dates-beyond1904.xls"));

} // namespace
} // namespace duolex
