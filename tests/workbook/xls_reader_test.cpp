// The .xls reader on streams built record by record: Excel 5/95 workbooks,
// which no spreadsheet application here still writes, the record forms that
// LibreOffice does not write, and damaged streams.
#include "common/failure.h"
#include "engine/cell_text.h"
#include "support/biff_builder.h"
#include "support/test_support.h"
#include "workbook/workbook_loader.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

using namespace test;

// Sixteen default cell formats (the last, 15, is the usual one for cells),
// then one with `dateFormat` (index 16).
void addCellFormats(BiffBuilder& biff, std::uint16_t dateFormat, int size)
{
    for (int i = 0; i < 16; ++i)
        biff.record(0x00E0, u16(0) + u16(0) + QByteArray(size - 4, '\0'));
    biff.record(0x00E0, u16(0) + u16(dateFormat) + QByteArray(size - 4, '\0'));
}

QByteArray latin1(const char* text) { return QByteArray(text); }

struct Read {
    std::shared_ptr<const WorkbookData> workbook;
    QString text(std::uint32_t row, std::uint32_t column, int sheet = 0) const
    {
        return CompareCellText(workbook->value(workbook->sheet(sheet), row, column));
    }
    CellType type(std::uint32_t row, std::uint32_t column) const
    {
        return workbook->value(workbook->sheet(0), row, column).type;
    }
};

TEST(XlsReader, ReadsEveryCellRecordOfABiff8Stream)
{
    BiffBuilder biff;
    biff.record(0x0809, bof(0x0600, 0x0005));
    addCellFormats(biff, 14, 20);
    // Four shared texts: the second runs on into a CONTINUE record that
    // switches to two-byte characters; the third has rich-text runs, the
    // fourth a phonetic block.
    QByteArray sst = u32(4) + u32(4) + biff8Text(QStringLiteral("short")) + u16(10) + QByteArray(1, '\0') + latin1("abcdef");
    QByteArray continued = QByteArray(1, '\x01') + u16('X') + u16('Y') + u16('Z') + u16(0x03A9);
    continued += u16(4) + QByteArray(1, '\x08') + u16(2) + latin1("rich") + QByteArray(8, '\x07');
    continued += u16(4) + QByteArray(1, '\x04') + u32(6) + latin1("kana") + QByteArray(6, '\x05');
    biff.record(0x00FC, sst).record(0x003C, continued);
    biff.boundSheet(QByteArray(1, '\x05') + QByteArray(1, '\0') + latin1("Daten"));
    biff.boundSheet(QByteArray(1, '\x06') + QByteArray(1, '\0') + latin1("Chart1"), 2);
    biff.record(0x000A, {});

    biff.sheetStartsHere(0).record(0x0809, bof(0x0600, 0x0010));
    for (std::uint32_t i = 0; i < 4; ++i)
        biff.record(0x00FD, cellHead(0, std::uint16_t(i)) + u32(i));
    biff.record(0x0203, cellHead(1, 0, 16) + f64(41585.5));           // NUMBER with a date format
    biff.record(0x027E, cellHead(1, 1) + u32((42u << 2) | 2));          // RK, whole number
    biff.record(0x027E, cellHead(1, 2) + u32((123u << 2) | 3));         // RK, hundredths
    biff.record(0x00BD, u16(2) + u16(0) + u16(15) + u32((1u << 2) | 2) + u16(15) + u32((2u << 2) | 2)
                            + u16(15) + u32((3u << 2) | 2) + u16(2));   // MULRK A3:C3
    const QByteArray marker = u16(0xFFFF);
    biff.record(0x0006, cellHead(3, 0) + QByteArray(6, '\0') + marker + QByteArray(6, '\0') + u16(0));
    biff.record(0x04BC, QByteArray(10, '\0'));                          // a shared formula in between
    biff.record(0x0207, biff8Text(QStringLiteral("formula text")));
    biff.record(0x0006, cellHead(3, 1) + QByteArray(1, '\x01') + QByteArray(1, '\0') + QByteArray(1, '\x01')
                            + QByteArray(3, '\0') + marker + QByteArray(6, '\0') + u16(0));
    biff.record(0x0006, cellHead(3, 2) + QByteArray(1, '\x02') + QByteArray(1, '\0') + QByteArray(1, '\x2A')
                            + QByteArray(3, '\0') + marker + QByteArray(6, '\0') + u16(0));
    biff.record(0x0006, cellHead(3, 3) + QByteArray(1, '\x03') + QByteArray(5, '\0') + marker + QByteArray(6, '\0') + u16(0));
    biff.record(0x0006, cellHead(3, 4) + f64(2.5) + QByteArray(6, '\0') + u16(0));
    biff.record(0x0205, cellHead(4, 0) + QByteArray(1, '\x01') + QByteArray(1, '\0'));
    biff.record(0x0205, cellHead(4, 1) + QByteArray(1, '\x07') + QByteArray(1, '\x01'));
    biff.record(0x0201, cellHead(4, 2));
    biff.record(0x0204, cellHead(5, 0) + biff8Text(QStringLiteral("Grüße Ω")));
    biff.record(0x0809, bof(0x0600, 0x0020)).record(0x0203, cellHead(9, 9) + f64(1)).record(0x000A, {});
    biff.record(0x000A, {});

    QTemporaryDir dir;
    const Read xls{loadWorkbook(writeCompoundFile(dir.path(), QStringLiteral("built.xls"), "Workbook", biff.stream()))};
    ASSERT_EQ(xls.workbook->sheetCount(), 2);
    EXPECT_EQ(xls.workbook->sheet(0).name(), QStringLiteral("Daten"));
    EXPECT_EQ(xls.workbook->sheet(1).kind(), SheetKind::Chart);
    EXPECT_EQ(xls.text(1, 1), QStringLiteral("short"));
    EXPECT_EQ(xls.text(1, 2), QStringLiteral("abcdefXYZΩ"));
    EXPECT_EQ(xls.text(1, 3), QStringLiteral("rich"));
    EXPECT_EQ(xls.text(1, 4), QStringLiteral("kana"));
    EXPECT_EQ(xls.text(2, 1), QStringLiteral("11/7/2013 12:00:00 PM"));
    EXPECT_EQ(xls.text(2, 2), QStringLiteral("42"));
    EXPECT_EQ(xls.text(2, 3), QStringLiteral("1.23"));
    EXPECT_EQ(xls.text(3, 1) + xls.text(3, 2) + xls.text(3, 3), QStringLiteral("123"));
    EXPECT_EQ(xls.text(4, 1), QStringLiteral("formula text"));
    EXPECT_EQ(xls.text(4, 2), QStringLiteral("True"));
    EXPECT_EQ(xls.text(4, 3), QStringLiteral("#N/A"));
    EXPECT_EQ(xls.type(4, 4), CellType::Text);
    EXPECT_EQ(xls.text(4, 5), QStringLiteral("2.5"));
    EXPECT_EQ(xls.text(5, 1), QStringLiteral("True"));
    EXPECT_EQ(xls.text(5, 2), QStringLiteral("#DIV/0!"));
    EXPECT_EQ(xls.type(5, 3), CellType::Empty);
    EXPECT_EQ(xls.text(6, 1), QStringLiteral("Grüße Ω"));
    // The chart embedded in the sheet adds no cells.
    EXPECT_EQ(xls.workbook->sheet(0).bounds().lastRow, 6u);
    EXPECT_EQ(xls.workbook->sheet(0).bounds().lastColumn, 5u);
    EXPECT_EQ(xls.workbook->gridRows(), 65536u);
}

TEST(XlsReader, ReadsExcel95WorkbooksInTheirCodePage)
{
    BiffBuilder biff;
    biff.record(0x0809, bof(0x0500, 0x0005)).record(0x0042, u16(1252)).record(0x0022, u16(1));
    biff.record(0x041E, u16(164) + QByteArray(1, '\x0A') + latin1("dd/mm/yyyy"));
    addCellFormats(biff, 164, 16);
    biff.boundSheet(QByteArray(1, '\x07') + latin1("Bl\xE4tter"));
    biff.record(0x000A, {});
    biff.sheetStartsHere(0).record(0x0809, bof(0x0500, 0x0010));
    biff.record(0x0204, cellHead(0, 0) + u16(5) + latin1("Gr\xFC\xDF" "e"));
    biff.record(0x0203, cellHead(0, 1, 16) + f64(0)); // day 0 of the 1904 system
    biff.record(0x0006, cellHead(1, 0) + QByteArray(6, '\0') + u16(0xFFFF) + QByteArray(6, '\0') + u16(0));
    biff.record(0x0207, u16(4) + latin1("calc"));
    biff.record(0x000A, {});

    QTemporaryDir dir;
    const Read xls{loadWorkbook(writeCompoundFile(dir.path(), QStringLiteral("old.xls"), "Book", biff.stream()))};
    EXPECT_EQ(xls.workbook->sheet(0).name(), QStringLiteral("Blätter"));
    EXPECT_EQ(xls.text(1, 1), QStringLiteral("Grüße"));
    EXPECT_EQ(xls.text(1, 2), QStringLiteral("1/1/1904"));
    EXPECT_EQ(xls.text(2, 1), QStringLiteral("calc"));
}

TEST(XlsReader, DamagedStreamsGiveAClearMessage)
{
    QTemporaryDir dir;
    const auto check = [&](const char* name, const BiffBuilder& biff, const QString& problem) {
        const QString path = writeCompoundFile(dir.path(), QString::fromLatin1(name), "Workbook", biff.stream());
        EXPECT_EQ(test::openFailure(path), QStringLiteral("Cannot open \"%1\": %2.").arg(QDir::toNativeSeparators(path), problem)) << name;
    };

    BiffBuilder encrypted;
    encrypted.biff8Globals().record(0x002F, QByteArray(54, '\0'));
    check("encrypted.xls", encrypted, QStringLiteral("the workbook is password-protected"));
    const QString real = fixture(QStringLiteral("protected.xls"));
    EXPECT_EQ(test::openFailure(real), QStringLiteral("Cannot open \"%1\": the workbook is password-protected.").arg(real));

    BiffBuilder truncated;
    truncated.biff8Globals();
    QByteArray stream = truncated.stream() + u16(0x0085) + u16(200) + QByteArray(10, '\0');
    const QString truncatedPath = writeCompoundFile(dir.path(), QStringLiteral("truncated.xls"), "Workbook", stream);
    EXPECT_TRUE(test::openFailure(truncatedPath).contains(QStringLiteral("the workbook stream is truncated: a record at byte")));

    BiffBuilder lyingCount;
    lyingCount.biff8Globals().record(0x00FC, u32(5) + u32(5) + biff8Text(QStringLiteral("one")) + biff8Text(QStringLiteral("two")));
    check("count.xls", lyingCount, QStringLiteral("its shared-string table promises 5 texts but holds 2"));

    BiffBuilder longText;
    longText.biff8Globals().record(0x00FC, u32(1) + u32(1) + u16(50) + QByteArray(1, '\0') + latin1("abc"));
    check("long.xls", longText, QStringLiteral("a text of the workbook stream is longer than its record"));

    BiffBuilder outside;
    outside.biff8Globals().record(0x0085, u32(999999) + u16(0) + QByteArray(1, '\x02') + QByteArray(1, '\0') + latin1("S1"));
    check("outside.xls", outside, QStringLiteral("its sheet \"S1\" starts outside the workbook stream"));

    // Sheets said to start inside the globals or inside another sheet: a
    // damaged file must not be read over and over.
    BiffBuilder intoGlobals;
    intoGlobals.biff8Globals().record(0x0085, u32(0) + u16(0) + QByteArray(1, '\x02') + QByteArray(1, '\0') + latin1("S1"));
    intoGlobals.record(0x000A, {});
    check("into-globals.xls", intoGlobals, QStringLiteral("its sheet \"S1\" starts inside another part of the workbook stream"));
    BiffBuilder shared;
    shared.biff8Globals()
        .boundSheet(QByteArray(1, '\x02') + QByteArray(1, '\0') + latin1("S1"))
        .boundSheet(QByteArray(1, '\x02') + QByteArray(1, '\0') + latin1("S2"))
        .record(0x000A, {});
    shared.sheetStartsHere(0).sheetStartsHere(1).record(0x0809, bof(0x0600, 0x10)).record(0x000A, {});
    check("shared.xls", shared, QStringLiteral("its sheet \"S2\" starts inside another part of the workbook stream"));

    // A sheet without its end record runs on into the next one; read again and
    // again, such sheets cost time in the square of their number.
    BiffBuilder runOn;
    runOn.biff8Globals()
        .boundSheet(QByteArray(1, '\x02') + QByteArray(1, '\0') + latin1("S1"))
        .boundSheet(QByteArray(1, '\x02') + QByteArray(1, '\0') + latin1("S2"))
        .record(0x000A, {});
    runOn.sheetStartsHere(1).record(0x0809, bof(0x0600, 0x10)).record(0x0203, cellHead(0, 0) + f64(2));
    runOn.sheetStartsHere(0).record(0x0809, bof(0x0600, 0x10));
    for (std::uint16_t row = 0; row < 60; ++row)
        runOn.record(0x0203, cellHead(row, 0) + f64(row));
    runOn.record(0x000A, {});
    check("run-on.xls", runOn, QStringLiteral("its sheet \"S2\" runs into another part of the workbook stream"));

    BiffBuilder misplaced;
    misplaced.biff8Globals().boundSheet(QByteArray(1, '\x02') + QByteArray(1, '\0') + latin1("S1")).record(0x000A, {});
    misplaced.sheetStartsHere(0).record(0x0203, cellHead(0, 0) + f64(1));
    check("misplaced.xls", misplaced, QStringLiteral("its sheet \"S1\" does not start where the workbook says"));

    BiffBuilder badIndex;
    badIndex.biff8Globals().boundSheet(QByteArray(1, '\x02') + QByteArray(1, '\0') + latin1("S1")).record(0x000A, {});
    badIndex.sheetStartsHere(0).record(0x0809, bof(0x0600, 0x10)).record(0x00FD, cellHead(0, 0) + u32(7));
    check("index.xls", badIndex, QStringLiteral("a cell refers to shared text 7, but the workbook holds only 0"));

    BiffBuilder shortCell;
    shortCell.biff8Globals().boundSheet(QByteArray(1, '\x02') + QByteArray(1, '\0') + latin1("S1")).record(0x000A, {});
    shortCell.sheetStartsHere(0).record(0x0809, bof(0x0600, 0x10)).record(0x0203, cellHead(0, 0));
    EXPECT_TRUE(test::openFailure(writeCompoundFile(dir.path(), QStringLiteral("short.xls"), "Workbook", shortCell.stream()))
                    .contains(QStringLiteral("is too short")));

    BiffBuilder old;
    old.record(0x0809, bof(0x0400, 0x0005));
    check("old.xls", old, QStringLiteral("it is an Excel workbook of a version older than Excel 5, which Duolex does not read"));
    check("empty.xls", BiffBuilder(), QStringLiteral("its workbook stream does not start as an Excel workbook does"));
}

} // namespace
} // namespace duolex
