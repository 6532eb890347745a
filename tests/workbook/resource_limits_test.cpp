// Files built to exhaust memory or time: each is refused promptly with a
// message, or read for what it really holds.
#include "common/failure.h"
#include "support/test_support.h"
#include "workbook/workbook_loader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

namespace duolex {
namespace {

// A copy of values.xlsx whose first sheet is `sheet` (packed with deflate).
QString withSheet(const QString& folder, const char* name, const QByteArray& sheet)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    if (!QFile::copy(test::fixture(QStringLiteral("values.xlsx")), path))
        qFatal("cannot copy fixture");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
    zip_source_t* source = zip_source_buffer(archive, sheet.constData(), zip_uint64_t(sheet.size()), 0);
    const zip_int64_t index = zip_file_add(archive, "xl/worksheets/sheet1.xml", source, ZIP_FL_OVERWRITE);
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    if (zip_close(archive) != 0)
        qFatal("cannot write package");
    return path;
}

const QByteArray kSheetStart =
    "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";

TEST(ResourceLimits, AZipBombIsRefusedBeforeItUnpacks)
{
    QTemporaryDir dir;
    // 80 MB of blanks inside the sheet data packs to some 80 KB.
    const QByteArray sheet = kSheetStart + "<sheetData>" + QByteArray(80 << 20, ' ') + "</sheetData></worksheet>";
    const QString bomb = withSheet(dir.path(), "bomb.xlsx", sheet);
    EXPECT_LT(QFileInfo(bomb).size(), 1 << 20);
    EXPECT_EQ(test::openFailure(bomb).toStdString(),
              QStringLiteral("Cannot open \"%1\": the part xl/worksheets/sheet1.xml unpacks to more than 200 times its "
                             "packed size, as a zip bomb does.")
                  .arg(bomb)
                  .toStdString());
}

// An OpenDocument spreadsheet whose one table holds `rows` (table-row elements).
QString odsWithRows(const QString& folder, const char* name, const QByteArray& rows)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    static const QByteArray mimetype = "application/vnd.oasis.opendocument.spreadsheet";
    const QByteArray content =
        "<?xml version=\"1.0\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
        "<table:table table:name=\"T\">" + rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
    zip_file_add(archive, "mimetype", zip_source_buffer(archive, mimetype.constData(), zip_uint64_t(mimetype.size()), 0), 0);
    zip_file_add(archive, "content.xml", zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0), 0);
    if (zip_close(archive) != 0)
        qFatal("cannot write package");
    return path;
}

TEST(ResourceLimits, RepeatedOdsCellsAreBounded)
{
    QTemporaryDir dir;
    // A few hundred bytes that would fill the whole grid with ones.
    const QString flood = odsWithRows(dir.path(), "flood.ods",
                                      "<table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell "
                                      "table:number-columns-repeated=\"16384\" office:value-type=\"float\" "
                                      "office:value=\"1\"/></table:table-row>");
    EXPECT_TRUE(test::openFailure(flood).contains(QStringLiteral("it repeats cells more than 4,000,000 times")))
        << test::openFailure(flood).toStdString();
    // Repeats of empty cells and rows, as every ods has, cost nothing.
    const QString sparse = odsWithRows(dir.path(), "sparse.ods",
                                       "<table:table-row table:number-rows-repeated=\"1048575\"><table:table-cell "
                                       "table:number-columns-repeated=\"16384\"/></table:table-row><table:table-row>"
                                       "<table:table-cell table:number-columns-repeated=\"3\" office:value-type=\"float\" "
                                       "office:value=\"2\"/></table:table-row>");
    const auto workbook = loadWorkbook(sparse);
    const CellBounds& bounds = workbook->sheet(0).bounds();
    EXPECT_EQ(bounds.lastRow, 1048576u);
    EXPECT_EQ(bounds.firstColumn, 1u);
    EXPECT_EQ(bounds.lastColumn, 3u);
    EXPECT_EQ(workbook->value(workbook->sheet(0), 1048576, 3).number, 2.0);
}

TEST(ResourceLimits, TheUsedRangeComesFromRealCellsNotFromClaims)
{
    QTemporaryDir dir;
    // The sheet claims the whole grid and a row far down, and holds two cells.
    const QString claims = withSheet(dir.path(), "claims.xlsx",
                                     kSheetStart + "<dimension ref=\"A1:XFD1048576\"/><sheetData>"
                                                   "<row r=\"2\" spans=\"1:16384\"><c r=\"B2\"><v>1</v></c></row>"
                                                   "<row r=\"1048576\" spans=\"1:16384\"/>"
                                                   "<row r=\"4\"><c r=\"C4\" s=\"0\"/><c r=\"D4\"><v>2</v></c></row>"
                                                   "</sheetData></worksheet>");
    const auto workbook = loadWorkbook(claims);
    const CellBounds& bounds = workbook->sheet(0).bounds();
    EXPECT_EQ(bounds.firstRow, 2u);
    EXPECT_EQ(bounds.firstColumn, 2u);
    EXPECT_EQ(bounds.lastRow, 4u);
    EXPECT_EQ(bounds.lastColumn, 4u);
}

TEST(ResourceLimits, FuzzFindingsAreAnsweredWithAMessage)
{
    // Inputs that once crashed a reader: each opens or gives a Failure.
    const QDir findings(test::fixture(QStringLiteral("fuzz-findings")));
    const QStringList files = findings.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        const QString message = test::openFailure(findings.filePath(file));
        EXPECT_TRUE(message == QStringLiteral("<opened>") || message.contains(file)) << file.toStdString();
    }
}

} // namespace
} // namespace duolex
