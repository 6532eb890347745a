// Files built to exhaust memory or time: each is refused promptly with a
// message, or read for what it really holds.
#include "common/failure.h"
#include "support/test_support.h"
#include "workbook/reader_limits.h"
#include "workbook/workbook_loader.h"
#include "workbook/xml_parser.h"
#include "workbook/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <zip.h>

namespace duolex {
namespace {

// A copy of values.xlsx whose first sheet is `sheet` (packed with deflate).
QString withSheet(const QString& folder, const char* name, const QByteArray& sheet)
{
    // QFile::copy gives the copy the fixture's permissions, so a read-only fixture would yield a
    // copy that libzip could not rewrite when it closes the archive.
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    if (!QFile::copy(test::fixture(QStringLiteral("values.xlsx")), path))
        qFatal("cannot copy fixture");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
    // With freep 0, libzip does not take over the bytes. It reads them only when zip_close writes
    // the archive, so `sheet` must stay alive until then, which it does as the caller's argument.
    zip_source_t* source = zip_source_buffer(archive, sheet.constData(), zip_uint64_t(sheet.size()), 0);
    // ZIP_FL_OVERWRITE replaces the fixture's existing first sheet instead of failing on the
    // duplicate name.
    const zip_int64_t index = zip_file_add(archive, "xl/worksheets/sheet1.xml", source, ZIP_FL_OVERWRITE);
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    // Nothing reaches disk until zip_close; a nonzero result means the rewritten package was not
    // written.
    if (zip_close(archive) != 0)
        qFatal("cannot write package");
    return path;
}

// The opening of a SpreadsheetML worksheet with its main namespace. Callers append the sheet
// content and the closing worksheet tag.
const QByteArray kSheetStart =
    "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";

// A zip package of the named parts, each packed as `method` says.
QString zipOf(const QString& folder, const char* name, std::initializer_list<std::pair<const char*, QByteArray>> parts,
              zip_int32_t method = ZIP_CM_DEFLATE)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [part, content] : parts) {
        // The initializer list outlives the zip_close at the end of this function, so each buffer
        // is still valid when libzip finally reads it.
        zip_source_t* source = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        const zip_int64_t index = zip_file_add(archive, part, source, 0);
        zip_set_file_compression(archive, zip_uint64_t(index), method, 6);
    }
    if (zip_close(archive) != 0)
        qFatal("cannot write package");
    return path;
}

// Drains one part to its end through a 64 KiB buffer, because limits are checked as bytes are
// unpacked and may trip only partway through. Returns the Failure's description, or "<read>" when
// every byte came out.
QString readFailure(const ZipArchive& archive, const char* part)
{
    try {
        auto source = archive.open(part);
        char buffer[65536];
        while (source->read(buffer, sizeof buffer) > 0) {
        }
    } catch (const Failure& failure) {
        return failure.description();
    }
    return QStringLiteral("<read>");
}

TEST(ResourceLimits, ZipBombsAreRefusedButDenselyPackedRealPartsAreRead)
{
    QTemporaryDir dir;
    // Rows of 200 empty styled cells pack some 240 times, as LibreOffice's
    // content.xml of a sparse sheet does; a run of blanks packs 1,000 times.
    QByteArray dense;
    // 3,999 rows of 200 ten-byte cells make about 8 MB of text, so one full read fits within the
    // 16 MB total bound.
    for (int row = 1; row < 4000; ++row) {
        dense += "<row r=\"" + QByteArray::number(row) + "\">";
        for (int cell = 0; cell < 200; ++cell)
            dense += "<c s=\"1\"/>";
        dense += "</row>";
    }
    // The bomb is 4 MiB of spaces, which deflate packs far beyond the 500-fold ratio named in the
    // expected message.
    const QString path =
        zipOf(dir.path(), "parts.zip", {{"dense.xml", dense}, {"bomb.xml", QByteArray(4 << 20, ' ')}});
    // The real bounds scaled down by 256, so that a few megabytes show them.
    const ZipLimits limits{16ull << 20, 1ull << 20, kMaxInflationRatio};
    // The archive keeps one running total across every part read from it, and the last expectation
    // depends on that.
    const ZipArchive archive(path, limits);
    zip_stat_t stat;
    zip_t* raw = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
    zip_stat(raw, "dense.xml", 0, &stat);
    zip_discard(raw);
    // This divides the unpacked size by the packed size in integers. The result is above 200 yet
    // below the ratio bound, so the ratio check alone lets this part through.
    EXPECT_GT(stat.size / stat.comp_size, 200u); // what the former bound of 200 refused
    EXPECT_EQ(readFailure(archive, "dense.xml"), QStringLiteral("<read>"));
    // This is refused by the ratio bound, not the total: 4 MiB alone stays under 16 MB.
    EXPECT_EQ(readFailure(archive, "bomb.xml"),
              QStringLiteral("the part bomb.xml unpacks to more than 500 times its packed size, as a zip bomb does"));
    // What all parts unpack to together is bounded, however each packs.
    EXPECT_EQ(readFailure(archive, "dense.xml"),
              QStringLiteral("its parts unpack to more than 16 MB, more than any workbook needs (reading dense.xml)"));
}

TEST(ResourceLimits, PartsPackedInAnUnknownWayAreNamed)
{
    QTemporaryDir dir;
    // A stored part, then marked as packed by method 6 (implode), which
    // nothing reads any more: in its local header and its directory entry.
    const QString path = zipOf(dir.path(), "imploded.xlsx", {{"xl/workbook.xml", "<workbook/>"}}, ZIP_CM_STORE);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The local file header signature; its compression method is the two bytes at offset 8.
    const qsizetype local = bytes.indexOf("PK\x03\x04");
    // The central directory entry signature; its method sits at offset 10. With a single part, the
    // first match of each belongs to that part.
    const qsizetype central = bytes.indexOf("PK\x01\x02");
    ASSERT_TRUE(local >= 0 && central > local);
    // Only the low byte changes, since the stored method 0 has a zero high byte. The CRC and sizes
    // stay valid for the unchanged data.
    bytes[local + 8] = 6;
    bytes[central + 10] = 6;
    // The patched bytes keep their length, so writing them from the start replaces the whole file.
    file.seek(0);
    file.write(bytes);
    file.close();
    const ZipArchive archive(path);
    EXPECT_EQ(readFailure(archive, "xl/workbook.xml"),
              QStringLiteral("the part xl/workbook.xml uses an unknown compression method (6)"));
}

// Streams `prefix`, then `count` bytes of `filler` (without holding them),
// then `suffix`.
class GeneratedSource final : public ByteSource {
public:
    GeneratedSource(QByteArray prefix, char filler, std::uint64_t count, QByteArray suffix)
        : prefix_(std::move(prefix)), suffix_(std::move(suffix)), filler_(filler), count_(count)
    {
    }
    // Fills the buffer from three virtual segments chosen by at_: the prefix and suffix byte by
    // byte, the filler in memset runs. It returns less than capacity only at the end, and 0 once
    // all prefix + count + suffix bytes are out.
    std::size_t read(char* buffer, std::size_t capacity) override
    {
        std::size_t written = 0;
        while (written < capacity) {
            if (at_ < std::uint64_t(prefix_.size())) {
                buffer[written++] = prefix_[qsizetype(at_++)];
            } else if (at_ < prefix_.size() + count_) {
                // The run stops at the buffer's end or the filler's end, whichever is nearer. With
                // capacity 65536, 7 prefix bytes already written and plenty of filler left, run is
                // 65529.
                const std::size_t run = std::size_t(std::min<std::uint64_t>(capacity - written, prefix_.size() + count_ - at_));
                std::memset(buffer + written, filler_, run);
                written += run;
                at_ += run;
            } else if (at_ < prefix_.size() + count_ + suffix_.size()) {
                // Subtracting the prefix and filler lengths turns the stream position into an
                // index within the suffix.
                buffer[written++] = suffix_[qsizetype(at_++ - prefix_.size() - count_)];
            } else {
                break;
            }
        }
        return written;
    }

private:
    QByteArray prefix_, suffix_;
    char filler_;
    std::uint64_t count_;
    // The position in the whole virtual stream, from 0 up to the sum of the three lengths.
    std::uint64_t at_ = 0;
};

// Records how many elements opened and how many text bytes arrived, so a test can tell what
// reached the handler before a refusal.
class CountingHandler final : public XmlHandler {
public:
    void startElement(const XmlName&, const XmlAttributes&) override { ++elements; }
    void endElement(const XmlName&) override {}
    void characters(std::string_view text) override { characterCount += text.size(); }
    std::uint64_t elements = 0;
    std::uint64_t characterCount = 0;
};

// Taking the source by rvalue lets each call pass a fresh GeneratedSource. "part.xml" is the part
// name that every expected message quotes.
QString parseFailure(ByteSource&& source, CountingHandler& handler)
{
    try {
        parseXml(source, handler, QStringLiteral("part.xml"));
    } catch (const Failure& failure) {
        return failure.description();
    }
    return QStringLiteral("<parsed>");
}

TEST(ResourceLimits, MarkupThatWouldHoldUnboundedMemoryIsRefused)
{
    // This is 1 MiB past the token bound, so a held tag or comment crosses it clearly while the
    // text case still streams all of it.
    const std::uint64_t beyond = kMaxXmlTokenBytes + (1 << 20);
    CountingHandler handler;
    // 300 levels, 44 more than the nesting bound of 256 in the expected message.
    QByteArray deep;
    for (int depth = 0; depth < 300; ++depth)
        deep += "<a>";
    EXPECT_EQ(parseFailure(GeneratedSource(deep, ' ', 0, {}), handler),
              QStringLiteral("the part part.xml nests its elements more than 256 deep, as no workbook does"));
    // Exactly 256 elements reached the handler, so the 257th start is refused before it is
    // reported. Later parses reuse this handler, so the count is checked here.
    EXPECT_EQ(handler.elements, 256u);
    // A tag or comment must be held whole before it is reported.
    const QString tooLong =
        QStringLiteral("the part part.xml has a single tag or comment longer than 64 MB, as no workbook does");
    EXPECT_EQ(parseFailure(GeneratedSource("<a><!--", 'x', beyond, "--></a>"), handler), tooLong);
    // The same bound holds inside an attribute value, which is part of its tag.
    EXPECT_EQ(parseFailure(GeneratedSource("<a b=\"", 'x', beyond, "\"/>"), handler), tooLong);
    // Text is reported as it comes, however long.
    CountingHandler text;
    EXPECT_EQ(parseFailure(GeneratedSource("<a>", 'x', beyond, "</a>"), text), QStringLiteral("<parsed>"));
    // Every filler byte reached characters; the prefix and suffix hold only tags.
    EXPECT_EQ(text.characterCount, beyond);
}

// An OpenDocument spreadsheet whose one table holds `rows` (table-row elements).
QString odsWithRows(const QString& folder, const char* name, const QByteArray& rows)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // Static, so its bytes are still there when zip_close reads the buffer; `content` below stays
    // alive past zip_close for the same reason.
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
    // 1,048,576 rows times 16,384 columns claims 17,179,869,184 cells of value 1, far past the
    // bound. The streamed message prints the whole failure if the check fails.
    EXPECT_TRUE(test::openFailure(flood).contains(QStringLiteral("it repeats cells more than 16,000,000 times")))
        << test::openFailure(flood).toStdString();
    // Repeats of empty cells and rows, as every ods has, cost nothing.
    const QString sparse = odsWithRows(dir.path(), "sparse.ods",
                                       "<table:table-row table:number-rows-repeated=\"1048575\"><table:table-cell "
                                       "table:number-columns-repeated=\"16384\"/></table:table-row><table:table-row>"
                                       "<table:table-cell table:number-columns-repeated=\"3\" office:value-type=\"float\" "
                                       "office:value=\"2\"/></table:table-row>");
    // 1,048,575 repeated empty rows come first, so the second row's three cells land on row
    // 1,048,576, the grid's last.
    const auto workbook = loadWorkbook(sparse);
    const CellBounds& bounds = workbook->sheet(0).bounds();
    EXPECT_EQ(bounds.lastRow, 1048576u);
    // Columns 1 to 3 come from the repeated valued cell alone; the 16,384 repeated empty cells add
    // nothing to the bounds.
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
    // The dimension and the spans claim A1:XFD1048576, and an empty row 1048576 is listed, yet
    // only B2 and D4 hold values and C4 holds just a style.
    const auto workbook = loadWorkbook(claims);
    const CellBounds& bounds = workbook->sheet(0).bounds();
    EXPECT_EQ(bounds.firstRow, 2u);
    EXPECT_EQ(bounds.firstColumn, 2u);
    // Row 4 comes from D4; the empty row 1048576 adds nothing.
    EXPECT_EQ(bounds.lastRow, 4u);
    // Column 4 comes from D4, not 16,384 from the spans.
    EXPECT_EQ(bounds.lastColumn, 4u);
}

TEST(ResourceLimits, FuzzFindingsAreAnsweredWithAMessage)
{
    // Inputs that once crashed a reader: each opens or gives a Failure.
    const QDir findings(test::fixture(QStringLiteral("fuzz-findings")));
    const QStringList files = findings.entryList(QDir::Files);
    // An empty or missing folder would otherwise let the loop pass without checking anything.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        const QString message = test::openFailure(findings.filePath(file));
        // Either the file opened, or its failure message names the file, so both a crash and an
        // anonymous error fail.
        EXPECT_TRUE(message == QStringLiteral("<opened>") || message.contains(file)) << file.toStdString();
    }
}

} // namespace
} // namespace duolex
