// Files that are not readable workbooks: each gets a message that names the
// file and the problem, never a crash, a hang or a half-read workbook.
#include "common/failure.h"
#include "support/test_support.h"
#include "workbook/workbook_data.h"
#include "workbook/workbook_loader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gtest/gtest.h>
#include <zip.h>

namespace duolex {
namespace {

QString expected(const QString& path, const char* problem)
{
    return QStringLiteral("Cannot open \"%1\": %2.").arg(QDir::toNativeSeparators(path), QLatin1String(problem));
}

// A copy of a fixture package with one part replaced (or added).
QString packageWithPart(const QString& folder, const QString& fixture, const char* part, const QByteArray& content)
{
    const QString path = QDir(folder).filePath(QStringLiteral("changed-") + fixture);
    // QFile::copy does not overwrite, so any earlier copy is removed first.
    QFile::remove(path);
    if (!QFile::copy(test::fixture(fixture), path))
        qFatal("cannot copy fixture");
    // The fixture's permissions come along with the copy, so the copy is made writable before
    // libzip changes it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
    // With the last argument 0, libzip does not free the buffer. It reads the buffer at zip_close,
    // while `content` is still alive.
    zip_source_t* source = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
    // ZIP_FL_OVERWRITE replaces a part of the same name. Without it, adding a part that already
    // exists fails.
    zip_file_add(archive, part, source, ZIP_FL_OVERWRITE);
    zip_close(archive);
    return path;
}

// Writes a compound file with one 8-byte stream per name given. The tests below tell the kinds of
// container apart by these stream names alone.
QString compoundDocument(const QString& folder, const char* name, std::initializer_list<const char*> streams)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    GsfOutput* file = gsf_output_stdio_new(QFile::encodeName(path).constData(), nullptr);
    GsfOutfile* storage = gsf_outfile_msole_new(file);
    for (const char* stream : streams) {
        GsfOutput* child = gsf_outfile_new_child(storage, stream, FALSE);
        gsf_output_write(child, 8, reinterpret_cast<const guint8*>("12345678"));
        gsf_output_close(child);
        g_object_unref(child);
    }
    // Closing the storage writes its directory, so it comes before the unrefs. The stdio output
    // goes last, after the storage that writes into it.
    gsf_output_close(GSF_OUTPUT(storage));
    g_object_unref(storage);
    g_object_unref(file);
    return path;
}

// The start of a worksheet part, up to sheetData. Tests append rows and, unless the part is
// damaged on purpose, the closing tags.
const QByteArray kSheetStart = "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";

TEST(BadInput, FilesThatCannotBeOpenedAreNamedWithTheirProblem)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.xlsx"));
    EXPECT_EQ(test::openFailure(missing), expected(missing, "there is no such file"));
    EXPECT_EQ(test::openFailure(dir.path()), expected(dir.path(), "it is a folder, not a file"));

    const QString empty = test::writeFile(dir.path(), QStringLiteral("empty.xlsx"), {});
    EXPECT_EQ(test::openFailure(empty), expected(empty, "the file is empty"));

    QFile fixture(test::fixture(QStringLiteral("values.xlsx")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray whole = fixture.readAll();
    // Half a zip loses the central directory kept at its end.
    const QString truncated = test::writeFile(dir.path(), QStringLiteral("truncated.xlsx"), whole.left(whole.size() / 2));
    EXPECT_EQ(test::openFailure(truncated), expected(truncated, "the file is truncated or damaged"));

    const QString text = test::writeFile(dir.path(), QStringLiteral("notes.xlsx"), "just some notes\n");
    EXPECT_EQ(test::openFailure(text), expected(text, "it is not a workbook in a format Duolex reads (xlsx, xlsm, xltx, xltm, xls, ods or csv)"));

    // The .csv name sends this file to the CSV reader, where the zero byte marks it as not text.
    const QString binary = test::writeFile(dir.path(), QStringLiteral("data.csv"), QByteArray("a,b\0c", 5));
    EXPECT_EQ(test::openFailure(binary), expected(binary, "it is not a text file, so not comma-separated values"));

    const QString protectedOds = test::fixture(QStringLiteral("protected.ods"));
    EXPECT_EQ(test::openFailure(protectedOds),
              expected(protectedOds, "the workbook is password-protected and needs its password"));

    const QString encrypted = compoundDocument(dir.path(), "encrypted.xlsx", {"EncryptionInfo", "EncryptedPackage"});
    // chopped(1) drops the final full stop, so any detail the loader adds after the problem does
    // not matter.
    EXPECT_TRUE(test::openFailure(encrypted).startsWith(expected(encrypted, "its encryption header is damaged").chopped(1)));
    const QString document = compoundDocument(dir.path(), "letter.doc", {"WordDocument"});
    EXPECT_EQ(test::openFailure(document), expected(document, "it is an Office document, but not a workbook"));
}

TEST(BadInput, DamagedPartsOfAPackageAreNamed)
{
    QTemporaryDir dir;
    // The c element is never closed, so </row> arrives while c is still open.
    const QString broken = packageWithPart(dir.path(), QStringLiteral("values.xlsx"), "xl/worksheets/sheet1.xml",
                                           kSheetStart + "<row><c r=\"A1\"><v>1</v></row>");
    EXPECT_EQ(test::openFailure(broken),
              expected(broken, "the part xl/worksheets/sheet1.xml is damaged (mismatched tag at line 1)"));

    // The entity expansion is tiny. The part is refused for declaring entities at all, whatever
    // their size.
    const QString entities = packageWithPart(
        dir.path(), QStringLiteral("values.xlsx"), "xl/worksheets/sheet1.xml",
        "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
        "<worksheet><sheetData><row><c r=\"A1\" t=\"inlineStr\"><is><t>&b;</t></is></c></row></sheetData></worksheet>");
    EXPECT_EQ(test::openFailure(entities),
              expected(entities, "the part xl/worksheets/sheet1.xml declares XML entities, which workbooks never need"));

    const QString lyingIndex = packageWithPart(dir.path(), QStringLiteral("values.xlsx"), "xl/worksheets/sheet1.xml",
                                               kSheetStart + "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>99999</v></c></row></sheetData></worksheet>");
    // Only part of the message is checked, because the rest names the fixture's own count of
    // shared texts.
    EXPECT_TRUE(test::openFailure(lyingIndex).contains(QStringLiteral("refers to shared text 99999, but the workbook holds only")));

    const QString badReference = packageWithPart(dir.path(), QStringLiteral("values.xlsx"), "xl/worksheets/sheet1.xml",
                                                 kSheetStart + "<row r=\"1\"><c r=\"A1B\"><v>1</v></c></row></sheetData></worksheet>");
    // A1B has a letter after its digits.
    EXPECT_TRUE(test::openFailure(badReference).contains(QStringLiteral("the reference \"A1B\", which is not a cell")));

    // XFE is one column past XFD, the last of the 16,384 columns an xlsx grid has.
    const QString beyond = packageWithPart(dir.path(), QStringLiteral("values.xlsx"), "xl/worksheets/sheet1.xml",
                                           kSheetStart + "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row></sheetData></worksheet>");
    EXPECT_TRUE(test::openFailure(beyond).contains(QStringLiteral("XFE1")));

    // content.xml holds a lone element and no office body.
    const QString noContent = packageWithPart(dir.path(), QStringLiteral("values.ods"), "content.xml", "<?xml version=\"1.0\"?><x/>");
    EXPECT_EQ(test::openFailure(noContent), expected(noContent, "it is an OpenDocument file without spreadsheet tables"));
}

TEST(BadInput, SheetDataThatIsOddButReadableIsKept)
{
    QTemporaryDir dir;
    // Cells without references follow each other; rows without numbers too; a
    // cell given twice keeps its later value; formatting-only cells hold nothing.
    const QString odd = packageWithPart(
        dir.path(), QStringLiteral("values.xlsx"), "xl/worksheets/sheet1.xml",
        kSheetStart
            + "<row><c><v>1</v></c><c t=\"inlineStr\"><is><t>two</t><rPh><t>ignored</t></rPh></is></c></row>"
              "<row><c r=\"C2\" s=\"0\"/><c r=\"B2\"><v>3</v></c><c r=\"B2\"><v>4</v></c></row>"
              "<row r=\"5\"><c r=\"A5\" t=\"str\"><f>\"\"</f><v></v></c><c r=\"B5\" t=\"e\"><v>#REF!</v></c>"
              "<c r=\"C5\" t=\"d\"><v>2013-11-07T06:00:00</v></c><c r=\"D5\"><v>not a number</v></c>"
              "<c r=\"E5\" t=\"s\"><v>0</v></c><c r=\"F5\" t=\"inlineStr\"><is><t>a_x000D_b</t></is></c></row>"
              "</sheetData></worksheet>");
    const auto workbook = loadWorkbook(odd);
    const SheetData& sheet = workbook->sheet(0);
    EXPECT_EQ(workbook->value(sheet, 1, 1).number, 1.0);
    EXPECT_EQ(*workbook->value(sheet, 1, 2).text, QStringLiteral("two"));
    EXPECT_EQ(workbook->value(sheet, 2, 2).number, 4.0);
    EXPECT_TRUE(workbook->value(sheet, 2, 3).isEmpty());
    // A5's formula gives an empty string. The cell is still text, not empty.
    EXPECT_EQ(workbook->value(sheet, 5, 1).type, CellType::Text);
    EXPECT_EQ(workbook->value(sheet, 5, 2).error, ErrorValue::Ref);
    // An ISO date under the General format: Excel holds its serial number.
    EXPECT_EQ(workbook->value(sheet, 5, 3).type, CellType::Number);
    // 2013-11-07 is serial 41585 in the 1900 date system, and 06:00 is a quarter of a day, giving
    // 41585.25.
    EXPECT_EQ(workbook->value(sheet, 5, 3).number, 41585.25);
    EXPECT_EQ(*workbook->value(sheet, 5, 4).text, QStringLiteral("not a number"));
    // _x000D_ is the OOXML escape for a carriage return.
    EXPECT_EQ(*workbook->value(sheet, 5, 6).text, QStringLiteral("a\rb"));
    // Rows 3 and 4 hold nothing, yet the bounds run to row 5 and column F.
    EXPECT_EQ(sheet.bounds().lastRow, 5u);
    EXPECT_EQ(sheet.bounds().lastColumn, 6u);
}

TEST(BadInput, CellsGivenInAnyOrderAndAgainAreHeldInOrderWithTheirLaterValue)
{
    // Thousands of cells, bottom row first and each row's cells right to
    // left, every seventh given twice; then a part read again from its mark.
    WorkbookData workbook;
    workbook.addSheet(QStringLiteral("First"), SheetKind::Worksheet);
    workbook.addSheet(QStringLiteral("Second"), SheetKind::Worksheet);
    workbook.beginSheet(0);
    // Counting down, each cell is added before every cell above it and to its left. The unsigned
    // row stops once it reaches 0, so it never wraps.
    for (std::uint32_t row = 100; row >= 1; --row)
        for (std::uint32_t column = 60; column >= 1; --column) {
            // The first value, -1, must be replaced by the one set next.
            if (column % 7 == 0)
                workbook.setNumber(row, column, -1.0);
            workbook.setNumber(row, column, row * 1000.0 + column);
        }
    workbook.endSheet();
    workbook.beginSheet(1);
    workbook.setNumber(1, 1, 1.0);
    // restartPart drops every cell set since this mark, as a part read again from its start would
    // need.
    workbook.markPart();
    for (std::uint32_t row = 2; row <= 3000; ++row)
        workbook.setNumber(row, 2, 2.0);
    workbook.restartPart();
    workbook.setNumber(2, 1, 3.0);
    workbook.endSheet();

    const SheetData& first = workbook.sheet(0);
    // 100 rows of 60 columns. Each doubled cell counts once, giving 6000.
    EXPECT_EQ(first.cellCount(), 6000u);
    for (std::uint32_t row = 1; row <= 100; ++row)
        for (std::uint32_t column = 1; column <= 60; ++column)
            ASSERT_EQ(workbook.value(first, row, column).number, row * 1000.0 + column) << row << " " << column;
    const SheetData& second = workbook.sheet(1);
    EXPECT_EQ(second.cellCount(), 2u);
    // The bounds come from kept cells only, so the discarded rows up to 3000 leave no trace.
    EXPECT_EQ(second.bounds().lastRow, 2u);
    EXPECT_EQ(second.bounds().lastColumn, 1u);
    EXPECT_EQ(workbook.value(second, 2, 1).number, 3.0);
}

TEST(BadInput, ReadingNeverChangesTheFile)
{
    const QString path = test::fixture(QStringLiteral("values.xlsx"));
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    // The modification time is checked too, since a file rewritten with the same bytes would still
    // pass the content check.
    const auto modified = QFileInfo(path).lastModified();
    loadWorkbook(path);
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
}

} // namespace
} // namespace duolex
