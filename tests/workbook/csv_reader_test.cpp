#include "common/failure.h"
#include "engine/cell_text.h"
#include "support/test_support.h"
#include "workbook/csv/csv_reader.h"
#include "workbook/reader_limits.h"
#include "workbook/workbook_data.h"
#include "workbook/workbook_loader.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace duolex {
namespace {

struct Read {
    WorkbookData workbook;
    explicit Read(const QByteArray& data) { readCsv(data, QStringLiteral("sheet"), workbook); }
    QString text(std::uint32_t row, std::uint32_t column) const
    {
        return CompareCellText(workbook.value(workbook.sheet(0), row, column), test::englishTexts());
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
    // A date before 1900 is no day a spreadsheet holds: it stays text.
    const Read csv("42,-2.50,1e3,25%,\"1,234.5\",007,TRUE,false,#N/A,2013-11-07,2013-11-07 18:45, 12 ,1.2.3,0x10,inf,"
                   "1899-12-31,1900-01-01\n");
    const char* expected[] = {"42",        "-2.5",       "1000",     "0.25", "1234.5", "7",
                              "True",      "False",      "#N/A",     "11/7/2013", "11/7/2013 6:45:00 PM",
                              "12",        "1.2.3",      "0x10",     "inf",  "1899-12-31", "1/1/1900"};
    for (std::uint32_t column = 1; column <= 17; ++column)
        EXPECT_EQ(csv.text(1, column), QLatin1String(expected[column - 1])) << column;
    EXPECT_EQ(csv.type(1, 13), CellType::Text);
    EXPECT_EQ(csv.type(1, 6), CellType::Number);
    EXPECT_EQ(csv.type(1, 16), CellType::Text);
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

QByteArray utf16(const QString& text, QStringEncoder::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
    return encoder.encode(text);
}

TEST(CsvReader, DecodesUtf8AndUtf16AndFallsBackOnlyForAFileInAnotherCodePage)
{
    // UTF-8 with one stray byte: that byte alone is replaced.
    const Read stray("café,na\xEFve\nZoë\n");
    EXPECT_EQ(stray.text(1, 1), QStringLiteral("café"));
    EXPECT_EQ(stray.text(1, 2), QStringLiteral("na\uFFFDve"));
    EXPECT_EQ(stray.text(2, 1), QStringLiteral("Zoë"));
    // A character the file cuts short at its end reads as one replacement.
    const Read cut("é,\xE2\x82");
    EXPECT_EQ(cut.text(1, 2), QStringLiteral("\uFFFD"));
    // Not one valid UTF-8 sequence: the whole file is Windows-1252.
    const Read windows("caf\xE9,\x80 5,\x93quoted\x94,\x81\n");
    EXPECT_EQ(windows.text(1, 1), QStringLiteral("café"));
    EXPECT_EQ(windows.text(1, 2), QStringLiteral("€ 5"));
    EXPECT_EQ(windows.text(1, 3), QStringLiteral("“quoted”"));
    EXPECT_EQ(windows.text(1, 4), QStringLiteral("\u0081"));

    // UTF-16 with its byte-order mark, either byte order: separators, quotes
    // and numbers as in any other file, characters beyond 16 bits whole.
    const QString text = QStringLiteral("name;Grüße;n\r\n\"a;b\";\U0001F600;42\r\n");
    for (auto encoding : {QStringEncoder::Utf16LE, QStringEncoder::Utf16BE}) {
        const Read wide(utf16(text, encoding));
        EXPECT_EQ(wide.text(1, 2), QStringLiteral("Grüße"));
        EXPECT_EQ(wide.text(2, 1), QStringLiteral("a;b"));
        EXPECT_EQ(wide.text(2, 2), QStringLiteral("\U0001F600"));
        EXPECT_EQ(wide.type(2, 3), CellType::Number);
        EXPECT_EQ(wide.workbook.sheet(0).bounds().lastRow, 2u);
        EXPECT_EQ(wide.workbook.sheet(0).bounds().lastColumn, 3u);
    }
    // Its zero bytes are characters' halves; a zero character is no text.
    EXPECT_THROW(Read(QByteArray("a,\0b\n", 5)), Failure);
    EXPECT_THROW(Read(utf16(QStringLiteral("a,") + QChar(0) + QStringLiteral("b"), QStringEncoder::Utf16LE)), Failure);
}

// Short records up to `offset`, so that what follows starts there.
std::uint32_t padTo(QByteArray& data, qsizetype offset)
{
    std::uint32_t rows = 0;
    while (offset - data.size() > 1000) {
        data += QByteArray(98, 'p') + '\n';
        ++rows;
    }
    data += QByteArray(offset - data.size() - 1, 'q') + '\n';
    return rows + 1;
}

TEST(CsvReader, ReadsInPiecesWhateverStraddlesTheirEdges)
{
    // The file is read a megabyte at a time: a character, a CR LF and a
    // doubled quote each straddle an edge.
    QByteArray data;
    std::uint32_t row = padTo(data, (1 << 20) - 1) + 1;
    const std::uint32_t euroRow = row;
    data += "\xE2\x82\xACx\n";
    row += padTo(data, (2 << 20) - 2);
    const std::uint32_t crRow = ++row;
    data += "y\r\nz\n";
    ++row;
    row += padTo(data, (3 << 20) - 3);
    const std::uint32_t quoteRow = ++row;
    data += "\"q\"\"r\",end\n";
    const Read csv(data);
    EXPECT_EQ(csv.text(euroRow, 1), QStringLiteral("€x"));
    EXPECT_EQ(csv.text(crRow, 1), QStringLiteral("y"));
    EXPECT_EQ(csv.text(crRow + 1, 1), QStringLiteral("z"));
    EXPECT_EQ(csv.text(quoteRow, 1), QStringLiteral("q\"r"));
    EXPECT_EQ(csv.text(quoteRow, 2), QStringLiteral("end"));
    EXPECT_EQ(csv.workbook.sheet(0).bounds().lastRow, quoteRow);
}

TEST(CsvReader, HoldsNoMoreOfAFieldThanACellHolds)
{
    // 32,767 characters, as Excel keeps; the rest of the field is passed over
    // and the record goes on after it.
    const QByteArray longField = "\"" + QByteArray(40000, 'x') + ",still inside\"\"\",next\n";
    const Read csv(longField + QByteArray(qsizetype(kMaxCellTextLength) - 1, 'a') + "\xF0\x9F\x98\x80,after\n");
    EXPECT_EQ(csv.text(1, 1), QString(qsizetype(kMaxCellTextLength), QLatin1Char('x')));
    EXPECT_EQ(csv.text(1, 2), QStringLiteral("next"));
    // A character beyond 16 bits is not cut in half.
    EXPECT_EQ(csv.text(2, 1), QString(qsizetype(kMaxCellTextLength) - 1, QLatin1Char('a')));
    EXPECT_EQ(csv.text(2, 2), QStringLiteral("after"));

    // A file of one field of 30 MB, read from disk: one cell's worth held.
    QTemporaryDir dir;
    const QString path = test::writeFile(dir.path(), QStringLiteral("one field.csv"), QByteArray(30 << 20, 'z'));
    const auto workbook = loadWorkbook(path);
    EXPECT_EQ(CompareCellText(workbook->value(workbook->sheet(0), 1, 1), test::englishTexts()), QString(qsizetype(kMaxCellTextLength), QLatin1Char('z')));
    EXPECT_EQ(workbook->sheet(0).bounds().lastRow, 1u);
}

// A file that another program cuts short after `readsBefore` reads of it.
class ShrinkingFile final : public QFile {
public:
    ShrinkingFile(const QString& path, int readsBefore) : QFile(path), readsBefore_(readsBefore) {}

protected:
    qint64 readData(char* data, qint64 capacity) override
    {
        if (readsBefore_-- == 0)
            ::truncate(QFile::encodeName(fileName()).constData(), 10);
        return QFile::readData(data, capacity);
    }

private:
    int readsBefore_;
};

TEST(CsvReader, AFileCutShortWhileItIsReadSaysSo)
{
    // Cut while its separator and encoding are found (the first megabyte),
    // or while its fields are read.
    QTemporaryDir dir;
    QByteArray rows;
    for (int row = 0; row < 300'000; ++row)
        rows += "1,2,3,4,5,6,7,8\n";
    for (const QIODevice::OpenMode mode : {QIODevice::OpenMode(QIODevice::ReadOnly), QIODevice::ReadOnly | QIODevice::Unbuffered})
    for (const int readsBefore : {0, 1, 3}) {
        SCOPED_TRACE(readsBefore);
        const QString path = test::writeFile(dir.path(), QStringLiteral("long.csv"), rows);
        ShrinkingFile file(path, readsBefore);
        ASSERT_TRUE(file.open(mode));
        WorkbookData workbook;
        try {
            readCsv(file, QStringLiteral("long"), workbook);
            ADD_FAILURE() << "a file cut short read as a whole";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(), QStringLiteral("the file changed while it was read"));
        }
    }
}

} // namespace
} // namespace duolex
