// The .xls reader on streams built record by record: Excel 5/95 workbooks,
// which no spreadsheet application here still writes, the record forms that
// LibreOffice does not write, and damaged streams.
#include "common/failure.h"
#include "engine/cell_text.h"
#include "support/biff_builder.h"
#include "support/recording_sink.h"
#include "support/test_support.h"
#include "workbook/workbook_loader.h"
#include "workbook/xls/xls_reader.h"

#include <QFileInfo>
#include <QStringList>
#include <cmath>
#include <limits>

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

using namespace test;

// Sixteen default cell formats (the last, 15, is the usual one for cells),
// then one with `dateFormat` (index 16) and any `more` after it (17 on).
void addCellFormats(BiffBuilder& biff, std::uint16_t dateFormat, int size, std::initializer_list<std::uint16_t> more = {})
{
    for (int i = 0; i < 16; ++i)
        biff.record(0x00E0, u16(0) + u16(0) + QByteArray(size - 4, '\0'));
    biff.record(0x00E0, u16(0) + u16(dateFormat) + QByteArray(size - 4, '\0'));
    for (std::uint16_t format : more)
        biff.record(0x00E0, u16(0) + u16(format) + QByteArray(size - 4, '\0'));
}

QByteArray latin1(const char* text) { return QByteArray(text); }

struct Read {
    std::shared_ptr<const WorkbookData> workbook;
    QString text(std::uint32_t row, std::uint32_t column, int sheet = 0) const
    {
        return CompareCellText(workbook->value(workbook->sheet(sheet), row, column), test::englishTexts());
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
    // LibreOffice gives formulas' logical results this format; Excel holds
    // the number, as under any format that is no date.
    biff.record(0x041E, u16(164) + biff8Text(QStringLiteral("\"TRUE\";\"TRUE\";\"FALSE\"")));
    addCellFormats(biff, 14, 20, {164});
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
    biff.record(0x0006, cellHead(3, 5, 17) + f64(0) + QByteArray(6, '\0') + u16(0));
    biff.record(0x0203, cellHead(3, 6, 17) + f64(1));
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
    EXPECT_EQ(xls.type(4, 6), CellType::Number);
    EXPECT_EQ(xls.text(4, 6) + xls.text(4, 7), QStringLiteral("01"));
    EXPECT_EQ(xls.text(5, 1), QStringLiteral("True"));
    EXPECT_EQ(xls.text(5, 2), QStringLiteral("#DIV/0!"));
    EXPECT_EQ(xls.type(5, 3), CellType::Empty);
    EXPECT_EQ(xls.text(6, 1), QStringLiteral("Grüße Ω"));
    // The chart embedded in the sheet adds no cells.
    EXPECT_EQ(xls.workbook->sheet(0).bounds().lastRow, 6u);
    EXPECT_EQ(xls.workbook->sheet(0).bounds().lastColumn, 7u);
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

TEST(XlsReader, TextsRunOnIntoContinueRecordsWhereverTheirRecordsDo)
{
    // A formula's text result (STRING), a cell's own text (LABEL, RSTRING):
    // each piece after the first starts with its own flag of one- or
    // two-byte characters; a text whose head moved whole into the CONTINUE
    // record has no flag before it; the runs of RSTRING may follow in the
    // next piece without one. Excel 5/95 texts run on as bytes alone.
    const QByteArray marker = u16(0xFFFF);
    const auto stringFormula = [&](BiffBuilder& biff, std::uint16_t row) {
        biff.record(0x0006, cellHead(row, 0) + QByteArray(6, '\0') + marker + QByteArray(6, '\0') + u16(0));
    };
    BiffBuilder biff;
    biff.biff8Globals().boundSheet(QByteArray(1, '\x01') + QByteArray(1, '\0') + "S").record(0x000A, {});
    biff.sheetStartsHere(0).record(0x0809, bof(0x0600, 0x0010));
    stringFormula(biff, 0);
    biff.record(0x0207, u16(10) + QByteArray(1, '\0') + "abc");
    biff.record(0x003C, QByteArray(1, '\x01') + u16('d') + u16(0x03A9) + u16(0x6771));
    biff.record(0x003C, QByteArray(1, '\0') + "ghij");
    stringFormula(biff, 1);
    biff.record(0x0207, QByteArray());
    biff.record(0x003C, u16(5) + QByteArray(1, '\x01') + u16('w') + u16('h') + u16('o') + u16('l') + u16('e'));
    biff.record(0x0204, cellHead(2, 0) + u16(6) + QByteArray(1, '\0') + "lab");
    biff.record(0x003C, QByteArray(1, '\x01') + u16('e') + u16('l') + u16(0x00DF));
    biff.record(0x00D6, cellHead(3, 0) + u16(4) + QByteArray(1, '\0') + "ri");
    biff.record(0x003C, QByteArray(1, '\0') + "ch" + u16(1));
    biff.record(0x003C, u16(0) + u16(5));
    biff.record(0x0203, cellHead(4, 0) + f64(7));
    biff.record(0x000A, {});
    WorkbookData workbook;
    readXls(biff.stream(), QStringLiteral("Book"), workbook);
    const auto text = [&](const WorkbookData& book, std::uint32_t row) {
        return CompareCellText(book.value(book.sheet(0), row, 1), test::englishTexts());
    };
    EXPECT_EQ(text(workbook, 1), QStringLiteral("abcdΩ東ghij"));
    EXPECT_EQ(text(workbook, 2), QStringLiteral("whole"));
    EXPECT_EQ(text(workbook, 3), QStringLiteral("labelß"));
    EXPECT_EQ(text(workbook, 4), QStringLiteral("rich"));
    EXPECT_EQ(text(workbook, 5), QStringLiteral("7"));

    BiffBuilder excel95;
    excel95.record(0x0809, bof(0x0500, 0x0005));
    for (int i = 0; i < 16; ++i)
        excel95.record(0x00E0, QByteArray(16, '\0'));
    excel95.boundSheet(QByteArray(1, '\x01') + "S").record(0x000A, {});
    excel95.sheetStartsHere(0).record(0x0809, bof(0x0500, 0x0010));
    stringFormula(excel95, 0);
    excel95.record(0x0207, u16(8) + "Gr\xFC");
    excel95.record(0x003C, QByteArray("\xDF" "e 95"));
    excel95.record(0x000A, {});
    WorkbookData old;
    readXls(excel95.stream(), QStringLiteral("Book"), old);
    EXPECT_EQ(text(old, 1), QStringLiteral("Grüße 95"));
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
    check("encrypted.xls", encrypted, QStringLiteral("the workbook is password-protected and needs its password"));
    const QString real = fixture(QStringLiteral("protected.xls"));
    EXPECT_EQ(test::openFailure(real),
              QStringLiteral("Cannot open \"%1\": the workbook is password-protected and needs its password.").arg(real));

    BiffBuilder truncated;
    truncated.biff8Globals();
    QByteArray stream = truncated.stream() + u16(0x0085) + u16(200) + QByteArray(10, '\0');
    const QString truncatedPath = writeCompoundFile(dir.path(), QStringLiteral("truncated.xls"), "Workbook", stream);
    EXPECT_TRUE(test::openFailure(truncatedPath).contains(QStringLiteral("the workbook stream is truncated: a record at byte")));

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

    BiffBuilder unknown;
    unknown.record(0x0809, bof(0x0400, 0x0005));
    check("unknown.xls", unknown, QStringLiteral("its workbook stream is of an Excel version Duolex does not know"));
    BiffBuilder workspace;
    workspace.record(0x0809, bof(0x0500, 0x0100)).record(0x000A, {});
    check("workspace.xls", workspace,
          QStringLiteral("it is an Excel workspace, which names workbooks but holds none of their cells"));
    BiffBuilder oldLocked;
    oldLocked.record(oldBofId(4), oldBof(4, 0x0010)).record(0x002F, QByteArray(4, '\0')).record(0x000A, {});
    check("old-locked.xls", oldLocked, QStringLiteral("the workbook is password-protected in a way Duolex cannot decrypt"));
    check("empty.xls", BiffBuilder(), QStringLiteral("its workbook stream does not start as an Excel workbook does"));
}

// An Excel 5/95 workbook whose globals hold `settings` (raw records) and
// whose one sheet holds `text` in A1, as bytes in the file's code page.
QString excel95Book(const QString& folder, const QString& name, const QByteArray& settings, const QByteArray& text)
{
    BiffBuilder biff;
    biff.record(0x0809, bof(0x0500, 0x0005)).raw(settings);
    for (int i = 0; i < 16; ++i)
        biff.record(0x00E0, QByteArray(16, '\0'));
    biff.boundSheet(QByteArray(1, '\x01') + "S").record(0x000A, {});
    biff.sheetStartsHere(0).record(0x0809, bof(0x0500, 0x0010)).record(0x0204, cellHead(0, 0) + byteText(text));
    biff.record(0x000A, {});
    return writeCompoundFile(folder, name, "Book", biff.stream());
}

// A FONT record of Excel 5/95 with the character set `charset`.
QByteArray font(std::uint8_t charset)
{
    BiffBuilder record;
    QByteArray body = u16(200) + u16(0) + u16(0x7FFF) + u16(400) + u16(0) + QByteArray(1, '\0') + QByteArray(1, '\0')
                    + QByteArray(1, char(charset)) + QByteArray(1, '\0') + byteText("Arial", 1);
    return record.record(0x0031, body).stream();
}

TEST(XlsReader, Excel95TextsReadInTheCodePageTheFileGivesOrImplies)
{
    QTemporaryDir dir;
    const auto a1 = [&](const char* name, const QByteArray& settings, const QByteArray& text) {
        const auto workbook = loadWorkbook(excel95Book(dir.path(), QString::fromLatin1(name), settings, text));
        return CompareCellText(workbook->value(workbook->sheet(0), 1, 1), test::englishTexts()).toStdString();
    };
    const QByteArray cyrillic("\xCF\xF0\xE8\xE2\xE5\xF2"); // "Привет" in windows-1251
    // Without a CODEPAGE record, the fonts' character set tells: 204 is
    // Cyrillic, 161 Greek; the Western set (0) says nothing, so the first
    // font with a telling set decides.
    EXPECT_EQ(a1("cyrillic.xls", font(0) + font(204) + font(161), cyrillic), "Привет");
    EXPECT_EQ(a1("greek.xls", font(161), "\xE1\xE2\xE3"), "αβγ");
    EXPECT_EQ(a1("western.xls", font(0), "caf\xE9"), "café");
    // A CODEPAGE record outweighs the fonts, before them or after.
    BiffBuilder cp1251;
    cp1251.record(0x0042, u16(1251));
    BiffBuilder cp1252;
    cp1252.record(0x0042, u16(1252));
    EXPECT_EQ(a1("named.xls", font(161) + cp1251.stream(), cyrillic), "Привет");
    EXPECT_EQ(a1("named-first.xls", cp1252.stream() + font(204), "caf\xE9"), "café");
    // The Macintosh code pages of Excel for the Mac.
    const auto mac = [&](std::uint16_t codePage, const char* name, const QByteArray& text) {
        BiffBuilder record;
        record.record(0x0042, u16(codePage));
        return a1(name, record.stream(), text);
    };
    EXPECT_EQ(mac(10029, "central-europe.xls", "\x80rkusz \x8D\x89"), "Ärkusz ćČ");
    EXPECT_EQ(mac(10000, "roman.xls", "\x8E\xD5"), "é’");
    EXPECT_EQ(mac(32768, "roman-old-number.xls", "\x8E"), "é");
    EXPECT_EQ(mac(10079, "icelandic.xls", "\xDC\xDE\xE0\x8E"), "ÐÞýé");
    EXPECT_EQ(mac(10007, "cyrillic-mac.xls", "\x8F\xF0\xE8"), "При");
}

TEST(XlsReader, TheSharedTextCountIsAHint)
{
    // Excel and LibreOffice read the texts the table holds, whatever number
    // it promises.
    QTemporaryDir dir;
    const auto book = [&](const char* name, std::uint32_t promised, std::initializer_list<const char*> texts,
                          const QByteArray& after = {}) {
        BiffBuilder biff;
        QByteArray sst = u32(promised) + u32(promised);
        for (const char* text : texts)
            sst += biff8Text(QString::fromUtf8(text));
        biff.biff8Globals().record(0x00FC, sst + after);
        biff.boundSheet(QByteArray(1, '\x01') + QByteArray(1, '\0') + "S").record(0x000A, {});
        biff.sheetStartsHere(0).record(0x0809, bof(0x0600, 0x0010));
        for (std::uint32_t i = 0; i < std::uint32_t(texts.size()); ++i)
            biff.record(0x00FD, cellHead(0, std::uint16_t(i)) + u32(i));
        biff.record(0x000A, {});
        return writeCompoundFile(dir.path(), QString::fromLatin1(name), "Workbook", biff.stream());
    };
    const auto row = [](const QString& path) {
        const auto workbook = loadWorkbook(path);
        QStringList texts;
        for (std::uint32_t c = 1; c <= workbook->sheet(0).bounds().lastColumn; ++c)
            texts << CompareCellText(workbook->value(workbook->sheet(0), 1, c), test::englishTexts());
        return texts.join(QLatin1Char(',')).toStdString();
    };
    EXPECT_EQ(row(book("more-promised.xls", 7668, {"one", "two"})), "one,two");
    EXPECT_EQ(row(book("fewer-promised.xls", 1, {"one", "two", "three"})), "one,two,three");
    // Bytes past the promised texts that are no whole text end the table.
    EXPECT_EQ(row(book("tail.xls", 2, {"one", "two"}, u16(40) + QByteArray(1, '\0') + "x")), "one,two");
}

TEST(XlsReader, Excel2To4FilesAreReadWithTheirOwnRecords)
{
    QTemporaryDir dir;
    const auto text = [](const WorkbookData& workbook, int sheet, std::uint32_t row, std::uint32_t column) {
        return CompareCellText(workbook.value(workbook.sheet(sheet), row, column), test::englishTexts()).toStdString();
    };

    // Excel 2.x: the stream bare on disk; formats numbered in the order they
    // come; cells with three bytes of attributes, their cell format 63 meaning
    // the one of the IXFE record before them.
    BiffBuilder biff2;
    biff2.record(oldBofId(2), oldBof(2, 0x0010)).record(0x0042, u16(1251)).record(0x0022, u16(1));
    biff2.record(0x001E, byteText("General", 1)).record(0x001E, byteText("0.00", 1)).record(0x001E, byteText("d.m.yy", 1));
    biff2.record(0x0043, QByteArray(2, '\0') + QByteArray(1, '\0') + QByteArray(1, '\0'));  // XF 0: General
    biff2.record(0x0043, QByteArray(2, '\0') + QByteArray(1, '\x02') + QByteArray(1, '\0')); // XF 1: d.m.yy
    biff2.record(0x0000, u16(0) + u16(3) + u16(0) + u16(3));                                 // DIMENSIONS
    biff2.record(0x0002, biff2CellHead(0, 0, 0) + u16(42));                                  // INTEGER
    biff2.record(0x0003, biff2CellHead(0, 1, 1) + f64(0));                                   // a date: day 0 of 1904
    biff2.record(0x0044, u16(1)).record(0x0003, biff2CellHead(0, 2, 63) + f64(1));           // through IXFE
    biff2.record(0x0004, biff2CellHead(1, 0, 0) + byteText("\xCC\xE8\xF0", 1));             // LABEL
    biff2.record(0x0005, biff2CellHead(1, 1, 0) + QByteArray(1, '\x01') + QByteArray(1, '\0'));
    biff2.record(0x0005, biff2CellHead(1, 2, 0) + QByteArray(1, '\x2A') + QByteArray(1, '\x01'));
    biff2.record(0x0006, biff2CellHead(2, 0, 0) + QByteArray(6, '\0') + u16(0xFFFF) + QByteArray(2, '\0'));
    biff2.record(0x0007, byteText("\xC4\xE0", 1));                                           // its text: STRING
    biff2.record(0x0006, biff2CellHead(2, 1, 0) + f64(2.5) + QByteArray(2, '\0'));
    biff2.record(0x000A, {});
    const QString path2 = writeFile(dir.path(), QStringLiteral("Umsatz 1989.xls"), biff2.stream());
    const auto book2 = loadWorkbook(path2);
    ASSERT_EQ(book2->sheetCount(), 1);
    EXPECT_EQ(book2->sheet(0).name(), QStringLiteral("Umsatz 1989")); // named after the file, as Excel does
    EXPECT_EQ(text(*book2, 0, 1, 1), "42");
    EXPECT_EQ(text(*book2, 0, 1, 2), "1/1/1904");
    EXPECT_EQ(text(*book2, 0, 1, 3), "1/2/1904");
    EXPECT_EQ(text(*book2, 0, 2, 1), "Мир");
    EXPECT_EQ(text(*book2, 0, 2, 2), "True");
    EXPECT_EQ(text(*book2, 0, 2, 3), "#N/A");
    EXPECT_EQ(text(*book2, 0, 3, 1), "Да");
    EXPECT_EQ(text(*book2, 0, 3, 2), "2.5");
    EXPECT_EQ(book2->gridRows(), 65536u);

    // Excel 2.x files without cell formats carry the number format in the cell.
    BiffBuilder plain2;
    plain2.record(oldBofId(2), oldBof(2, 0x0010)).record(0x001E, byteText("General", 1)).record(0x001E, byteText("m/d/yy", 1));
    plain2.record(0x0003, biff2CellHead(0, 0, 0, 1) + f64(2)).record(0x0003, biff2CellHead(0, 1, 0, 0) + f64(2));
    plain2.record(0x000A, {});
    const auto bookPlain = loadWorkbook(writeFile(dir.path(), QStringLiteral("plain.xls"), plain2.stream()));
    EXPECT_EQ(text(*bookPlain, 0, 1, 1), "1/2/1900");
    EXPECT_EQ(text(*bookPlain, 0, 1, 2), "2");

    // Excel 3.0 and 4.0: cell formats by index, 16-bit text lengths, RK
    // numbers, formulas of their own ids. BIFF4 formats start with two
    // unused bytes. Inside a compound document as well as bare.
    for (const int version : {3, 4}) {
        BiffBuilder biff;
        biff.record(oldBofId(version), oldBof(version, 0x0010));
        const std::uint16_t formatId = version == 3 ? 0x001E : 0x041E;
        const QByteArray unused = version == 3 ? QByteArray() : u16(0);
        biff.record(formatId, unused + byteText("General", 1)).record(formatId, unused + byteText("yyyy-mm-dd", 1));
        const std::uint16_t xfId = version == 3 ? 0x0243 : 0x0443;
        biff.record(xfId, QByteArray(1, '\0') + QByteArray(1, '\0') + QByteArray(10, '\0'));  // XF 0: General
        biff.record(xfId, QByteArray(1, '\0') + QByteArray(1, '\x01') + QByteArray(10, '\0')); // XF 1: a date
        biff.record(0x0203, cellHead(0, 0, 1) + f64(41585));
        biff.record(0x027E, cellHead(0, 1, 0) + u32((7u << 2) | 2));
        biff.record(0x0204, cellHead(1, 0, 0) + byteText("caf\xE9"));
        const std::uint16_t formulaId = version == 3 ? 0x0206 : 0x0406;
        biff.record(formulaId, cellHead(1, 1, 0) + QByteArray(6, '\0') + u16(0xFFFF) + u16(0) + u16(0));
        biff.record(0x0207, byteText("r\xE9sultat"));
        biff.record(formulaId, cellHead(1, 2, 1) + f64(41586) + u16(0) + u16(0));
        biff.record(0x000A, {});
        const QString bare = writeFile(dir.path(), QStringLiteral("biff%1.xls").arg(version), biff.stream());
        const QString contained = writeCompoundFile(dir.path(), QStringLiteral("biff%1-ole.xls").arg(version), "Book",
                                                    biff.stream());
        for (const QString& path : {bare, contained}) {
            const auto book = loadWorkbook(path);
            SCOPED_TRACE(path.toStdString());
            EXPECT_EQ(book->sheet(0).name(), QFileInfo(path).completeBaseName());
            EXPECT_EQ(text(*book, 0, 1, 1), "11/7/2013");
            EXPECT_EQ(text(*book, 0, 1, 2), "7");
            EXPECT_EQ(text(*book, 0, 2, 1), "café");
            EXPECT_EQ(text(*book, 0, 2, 2), "résultat");
            EXPECT_EQ(text(*book, 0, 2, 3), "11/8/2013");
        }
    }

    // Excel 4.0 workbooks: the sheets one after another in the one stream,
    // each announced by a header with its name and bringing its own formats;
    // a chart sheet among them.
    BiffBuilder bundle;
    bundle.record(oldBofId(4), oldBof(4, 0x0100)).record(0x0042, u16(1252)).record(0x008E, u32(0));
    const auto sheet = [&](const char* name, std::uint16_t type, const QByteArray& format, double value) {
        bundle.record(0x008F, u32(0) + byteText(name, 1)).record(oldBofId(4), oldBof(4, type));
        bundle.record(0x041E, u16(0) + byteText(format, 1));
        bundle.record(0x0443, QByteArray(12, '\0'));
        if (type == 0x0010)
            bundle.record(0x0203, cellHead(0, 0, 0) + f64(value));
        bundle.record(0x000A, {});
    };
    sheet("Plan", 0x0010, "d/m/yyyy", 2);
    sheet("Chart", 0x0020, "General", 0);
    sheet("Ist", 0x0010, "General", 2);
    bundle.record(0x000A, {});
    const auto book4 = loadWorkbook(writeFile(dir.path(), QStringLiteral("bundle.xlw"), bundle.stream()));
    ASSERT_EQ(book4->sheetCount(), 3);
    EXPECT_EQ(book4->sheet(0).name(), QStringLiteral("Plan"));
    EXPECT_EQ(book4->sheet(1).kind(), SheetKind::Chart);
    EXPECT_EQ(book4->sheet(2).name(), QStringLiteral("Ist"));
    EXPECT_EQ(text(*book4, 0, 1, 1), "1/2/1900");
    EXPECT_EQ(text(*book4, 2, 1, 1), "2");
}

TEST(XlsReader, FormatCodesOfOneCharacterInExcel2To4Files)
{
    // Excel 2.x and 3.0 write a FORMAT record as the code's count and its
    // characters: "0" is two bytes. Excel 4.0 puts two unused bytes first
    // (four bytes). The formats keep their numbers, so the date after them
    // is still a date; a record without even the count is refused.
    QTemporaryDir dir;
    for (const int version : {2, 3, 4}) {
        SCOPED_TRACE(version);
        BiffBuilder biff;
        biff.record(oldBofId(version), oldBof(version, 0x0010));
        const std::uint16_t formatId = version == 4 ? 0x041E : 0x001E;
        const QByteArray unused = version == 4 ? u16(0) : QByteArray();
        biff.record(formatId, unused + byteText("0", 1)).record(formatId, unused + byteText("@", 1));
        biff.record(formatId, unused + byteText("", 1)).record(formatId, unused + byteText("d/m/yy", 1));
        ASSERT_EQ(biff.stream().mid(oldBof(version, 0x0010).size() + 4, 4), u16(formatId) + u16(version == 4 ? 4 : 2));
        if (version == 2) {
            biff.record(0x0043, QByteArray(2, '\0') + QByteArray(1, '\0') + QByteArray(1, '\0'));   // XF 0: "0"
            biff.record(0x0043, QByteArray(2, '\0') + QByteArray(1, '\x03') + QByteArray(1, '\0')); // XF 1: d/m/yy
            biff.record(0x0003, biff2CellHead(0, 0, 0) + f64(7));
            biff.record(0x0003, biff2CellHead(0, 1, 1) + f64(2));
        } else {
            const std::uint16_t xfId = version == 3 ? 0x0243 : 0x0443;
            biff.record(xfId, QByteArray(1, '\0') + QByteArray(1, '\0') + QByteArray(10, '\0'));
            biff.record(xfId, QByteArray(1, '\0') + QByteArray(1, '\x03') + QByteArray(10, '\0'));
            biff.record(0x0203, cellHead(0, 0, 0) + f64(7));
            biff.record(0x0203, cellHead(0, 1, 1) + f64(2));
        }
        biff.record(0x000A, {});
        const auto book = loadWorkbook(writeFile(dir.path(), QStringLiteral("short%1.xls").arg(version), biff.stream()));
        EXPECT_EQ(CompareCellText(book->value(book->sheet(0), 1, 1), test::englishTexts()), QStringLiteral("7"));
        EXPECT_EQ(CompareCellText(book->value(book->sheet(0), 1, 2), test::englishTexts()), QStringLiteral("1/2/1900"));

        BiffBuilder empty;
        empty.record(oldBofId(version), oldBof(version, 0x0010)).record(formatId, version == 4 ? u16(0) : QByteArray());
        empty.record(0x000A, {});
        const QString emptyPath = writeFile(dir.path(), QStringLiteral("empty%1.xls").arg(version), empty.stream());
        EXPECT_EQ(test::openFailure(emptyPath),
                  QStringLiteral("Cannot open \"%1\": its format record at byte %2 is too short.")
                      .arg(QDir::toNativeSeparators(emptyPath))
                      .arg(oldBof(version, 0x0010).size() + 4));
    }
}

TEST(XlsReader, AnExcel4FileWrittenByAnotherProgramReadsAsXlrdReadsIt)
{
    const QString path = QStringLiteral(DUOLEX_REAL_WORKBOOKS_DIR "/xlrd__ffd633c1__biff4_no_format_no_window2_.xls");
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "the shared real workbooks are not beside the source";
    const auto workbook = loadWorkbook(path);
    ASSERT_EQ(workbook->sheetCount(), 1);
    const SheetData& sheet = workbook->sheet(0);
    EXPECT_EQ(sheet.name(), QStringLiteral("xlrd__ffd633c1__biff4_no_format")); // the file's name, cut to 31 characters
    EXPECT_EQ(CompareCellText(workbook->value(sheet, 1, 2), test::englishTexts()), QStringLiteral("TOTAL"));
    EXPECT_EQ(CompareCellText(workbook->value(sheet, 2, 2), test::englishTexts()), QStringLiteral("DOG & CAT PRODUCTS"));
}

TEST(XlsReader, NonFiniteNumbersReachTheWorkbookAsNumbers)
{
    // A file may hold NaN or an infinity where Excel never writes one; they
    // go to the workbook as the numbers they are, where one guard decides how
    // they read, never turned into a logical value or a date on the way.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    BiffBuilder biff;
    biff.record(0x0809, bof(0x0600, 0x0005));
    biff.record(0x041E, u16(164) + biff8Text(QStringLiteral("\"TRUE\";\"TRUE\";\"FALSE\"")));
    addCellFormats(biff, 14, 20, {164});
    biff.boundSheet(QByteArray(1, '\x01') + QByteArray(1, '\0') + "S").record(0x000A, {});
    biff.sheetStartsHere(0).record(0x0809, bof(0x0600, 0x0010));
    biff.record(0x0203, cellHead(0, 0) + f64(nan));
    biff.record(0x0203, cellHead(0, 1, 17) + f64(infinity));            // under the TRUE/FALSE format
    biff.record(0x0203, cellHead(0, 2, 16) + f64(-infinity));           // under a date format
    biff.record(0x027E, cellHead(0, 3) + u32(0x7FF00000u));             // RK: the top of an infinity
    biff.record(0x0006, cellHead(0, 4) + f64(nan) + QByteArray(6, '\0') + u16(0));
    biff.record(0x000A, {});
    test::RecordingSink sink;
    readXls(biff.stream(), QStringLiteral("Book"), sink);
    ASSERT_EQ(sink.calls.size(), 5u);
    const char* kinds[] = {"number", "number", "date", "number", "number"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(sink.calls[i].column, i + 1);
        EXPECT_EQ(sink.calls[i].kind, kinds[i]) << i;
        EXPECT_FALSE(std::isfinite(sink.calls[i].value)) << i;
    }
    // There each reads as the error #NUM!, never as "nan" or "inf".
    WorkbookData workbook;
    readXls(biff.stream(), QStringLiteral("Book"), workbook);
    for (std::uint32_t column = 1; column <= 5; ++column)
        EXPECT_EQ(CompareCellText(workbook.value(workbook.sheet(0), 1, column), test::englishTexts()), QStringLiteral("#NUM!")) << column;
}

} // namespace
} // namespace duolex
