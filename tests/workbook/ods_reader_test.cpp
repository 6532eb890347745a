// The OpenDocument reader on documents built by hand: markup LibreOffice
// writes only in cases hard to bring about (external links, scenarios,
// numbers shown as logical values), markup other programs write, and
// hostile markup.
#include "common/failure.h"
#include "engine/cell_text.h"
#include "support/package_builder.h"
#include "support/recording_sink.h"
#include "support/test_support.h"
#include "workbook/byte_source.h"
#include "workbook/ods/ods_reader.h"
#include "workbook/reader_limits.h"
#include "workbook/workbook_loader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <zip.h>

namespace duolex {
namespace {

const QByteArray kNamespaces = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                               "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                               "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                               "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\"";

// content.xml with the given automatic styles and spreadsheet body.
QByteArray content(const QByteArray& body, const QByteArray& automaticStyles = {})
{
    return "<?xml version=\"1.0\"?><office:document-content " + kNamespaces + "><office:automatic-styles>"
         + automaticStyles + "</office:automatic-styles><office:body><office:spreadsheet>" + body
         + "</office:spreadsheet></office:body></office:document-content>";
}

// An ods package of the given content.xml (and styles.xml, when given).
QString package(const QString& folder, const char* name, const QByteArray& contentXml, const QByteArray& stylesXml = {})
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    static const QByteArray mimetype = "application/vnd.oasis.opendocument.spreadsheet";
    const auto add = [&](const char* part, const QByteArray& bytes) {
        zip_file_add(archive, part, zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0), 0);
    };
    add("mimetype", mimetype);
    add("content.xml", contentXml);
    if (!stylesXml.isEmpty())
        add("styles.xml", stylesXml);
    if (zip_close(archive) != 0)
        qFatal("cannot write package");
    return path;
}

std::string textAt(const WorkbookData& workbook, int sheet, std::uint32_t row, std::uint32_t column)
{
    return CompareCellText(workbook.value(workbook.sheet(sheet), row, column), test::englishTexts()).toStdString();
}

QByteArray floatCell(const char* value, const char* style = nullptr)
{
    QByteArray cell = "<table:table-cell office:value-type=\"float\" office:value=\"" + QByteArray(value) + "\"";
    if (style)
        cell += " table:style-name=\"" + QByteArray(style) + "\"";
    return cell + "/>";
}

TEST(OdsReader, NamesAreMatchedByTheirNamespaceNotTheirPrefix)
{
    QTemporaryDir dir;
    // Unusual prefixes and a default namespace are the same names (an
    // attribute without a prefix has no namespace, so those keep theirs)...
    const QByteArray prefixes =
        "<?xml version=\"1.0\"?><document-content xmlns=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:p=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><body><spreadsheet>"
        "<t:table t:name=\"Mine\"><t:table-row><t:table-cell o:value-type=\"float\" o:value=\"4\"/>"
        "<t:table-cell o:value-type=\"string\"><p:p>four</p:p></t:table-cell>"
        "<t:table-cell value-type=\"float\" value=\"5\"/></t:table-row></t:table>"
        "</spreadsheet></body></document-content>";
    const auto mine = loadWorkbook(package(dir.path(), "prefixes.ods", prefixes));
    EXPECT_EQ(mine->sheet(0).name(), QStringLiteral("Mine"));
    EXPECT_EQ(textAt(*mine, 0, 1, 1), "4");
    EXPECT_EQ(textAt(*mine, 0, 1, 2), "four");
    EXPECT_EQ(textAt(*mine, 0, 1, 3), "");

    // ...while the same local names in a namespace of another vocabulary,
    // even one whose URI ends alike, are not.
    const QByteArray lookalike =
        "<table:table table:name=\"T\" xmlns:fake=\"urn:example:xmlns:table:1.0\" "
        "xmlns:other=\"urn:example:xmlns:office:1.0\"><table:table-row>"
        "<fake:table-cell office:value-type=\"float\" office:value=\"9\"/>"
        "<table:table-cell office:value-type=\"float\" other:value=\"7\" office:value=\"3\"/>"
        "<table:table-cell office:value-type=\"string\"><text:p>a<fake:s fake:c=\"5\"/>b</text:p></table:table-cell>"
        "</table:table-row></table:table>";
    const auto other = loadWorkbook(package(dir.path(), "lookalike.ods", content(lookalike)));
    EXPECT_EQ(textAt(*other, 0, 1, 1), "3");
    EXPECT_EQ(textAt(*other, 0, 1, 2), "ab");
    EXPECT_EQ(other->sheet(0).bounds().lastColumn, 2u);
}

TEST(OdsReader, NumbersShownAsDatesOrLogicalValuesAreThose)
{
    // LibreOffice exports logical values as numbers under a boolean data
    // style; a number under a date or time style is a date.
    const QByteArray automatic =
        "<number:boolean-style style:name=\"N1\"><number:boolean/></number:boolean-style>"
        "<number:date-style style:name=\"N2\"><number:year/></number:date-style>"
        "<number:number-style style:name=\"N4\"><number:number/></number:number-style>"
        "<style:style style:name=\"bool\" style:family=\"table-cell\" style:data-style-name=\"N1\"/>"
        "<style:style style:name=\"day\" style:family=\"table-cell\" style:data-style-name=\"N2\"/>"
        "<style:style style:name=\"plain\" style:family=\"table-cell\" style:data-style-name=\"N4\"/>"
        "<style:style style:name=\"inherits\" style:family=\"table-cell\" style:parent-style-name=\"Stamp\"/>"
        "<style:style style:name=\"loop\" style:family=\"table-cell\" style:parent-style-name=\"loop\"/>"
        "<style:style style:name=\"cell\" style:family=\"paragraph\" style:data-style-name=\"N1\"/>";
    // The common styles, in styles.xml: a time style and a named cell style.
    const QByteArray common =
        "<?xml version=\"1.0\"?><office:document-styles " + kNamespaces + "><office:styles>"
        "<number:time-style style:name=\"N3\"><number:hours/></number:time-style>"
        "<style:style style:name=\"Stamp\" style:family=\"table-cell\" style:data-style-name=\"N3\"/>"
        "</office:styles><office:automatic-styles>"
        "<number:boolean-style style:name=\"N4\"/></office:automatic-styles></office:document-styles>";
    const QByteArray body =
        "<table:table table:name=\"S\">"
        "<table:table-column table:number-columns-repeated=\"2\"/>"
        "<table:table-column table:default-cell-style-name=\"bool\"/>"
        "<table:table-row>" + floatCell("1", "bool") + floatCell("0", "bool") + floatCell("2") + "</table:table-row>"
        "<table:table-row>" + floatCell("41585", "day") + floatCell("0.5", "Stamp") + floatCell("0.25", "inherits")
        + "</table:table-row>"
        "<table:table-row table:default-cell-style-name=\"day\">" + floatCell("41585") + floatCell("1", "plain")
        + "<table:table-cell office:value-type=\"percentage\" office:value=\"1\" table:style-name=\"day\"/>"
        "</table:table-row>"
        "<table:table-row>" + floatCell("1", "unknown") + floatCell("1", "loop") + floatCell("1", "cell")
        + "</table:table-row></table:table>";

    QTemporaryDir dir;
    const auto styled = loadWorkbook(package(dir.path(), "styled.ods", content(body, automatic), common));
    EXPECT_EQ(textAt(*styled, 0, 1, 1), "True");
    EXPECT_EQ(textAt(*styled, 0, 1, 2), "False");
    EXPECT_EQ(textAt(*styled, 0, 1, 3), "True");        // its column's default style
    EXPECT_EQ(textAt(*styled, 0, 2, 1), "11/7/2013");
    EXPECT_EQ(textAt(*styled, 0, 2, 2), "12:00:00 PM"); // a common style
    EXPECT_EQ(textAt(*styled, 0, 2, 3), "6:00:00 AM");  // through its parent
    EXPECT_EQ(textAt(*styled, 0, 3, 1), "11/7/2013");   // its row's default style
    EXPECT_EQ(textAt(*styled, 0, 3, 2), "1");           // its own style outweighs the row's
    EXPECT_EQ(textAt(*styled, 0, 3, 3), "1");           // a percentage stays a number
    EXPECT_EQ(textAt(*styled, 0, 4, 1), "1");
    EXPECT_EQ(textAt(*styled, 0, 4, 2), "1");
    EXPECT_EQ(textAt(*styled, 0, 4, 3), "1");           // a paragraph style is no cell style
    EXPECT_EQ(styled->value(styled->sheet(0), 1, 1).type, CellType::Boolean);

    // Day numbers count from the document's null date.
    const QByteArray body1904 = "<table:calculation-settings><table:null-date table:date-value=\"1904-01-01\"/>"
                                "</table:calculation-settings><table:table table:name=\"S\"><table:table-row>"
                              + floatCell("1", "day") + "</table:table-row></table:table>";
    const auto shifted = loadWorkbook(package(dir.path(), "null-date.ods", content(body1904, automatic)));
    EXPECT_EQ(textAt(*shifted, 0, 1, 1), "1/2/1904");

    // A flat document holds both kinds of styles itself.
    const QByteArray flat = "<?xml version=\"1.0\"?><office:document " + kNamespaces + "><office:styles>"
                          + "<number:boolean-style style:name=\"B\"/>"
                            "<style:style style:name=\"yes\" style:family=\"table-cell\" style:data-style-name=\"B\"/>"
                            "</office:styles><office:body><office:spreadsheet><table:table table:name=\"F\">"
                            "<table:table-row>" + floatCell("1", "yes") + "</table:table-row></table:table>"
                            "</office:spreadsheet></office:body></office:document>";
    const auto flatBook = loadWorkbook(test::writeFile(dir.path(), QStringLiteral("flat.fods"), flat));
    EXPECT_EQ(textAt(*flatBook, 0, 1, 1), "True");
}

TEST(OdsReader, TablesThatAreNotSheetsAreLeftOut)
{
    // LibreOffice keeps a copy of each sheet an external link reads, and the
    // cells of each scenario, as tables of their own; DDE links keep theirs
    // inside the link. None is a sheet of the workbook.
    const QByteArray cache = "<table:table table:name=\"'file:///C:/data/other.xlsx'#Sheet1\">"
                             "<table:table-source xlink:href=\"file:///C:/data/other.xlsx\" table:table-name=\"Sheet1\" "
                             "table:mode=\"copy-results-only\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"/>"
                             "<table:table-row table:number-rows-repeated=\"1048575\"/><table:table-row>"
                           + floatCell("5") + "</table:table-row></table:table>";
    const QByteArray scenario = "<table:table table:name=\"Scenario1\"><table:title>best case</table:title>"
                                "<table:scenario table:scenario-ranges=\"First.A1:First.A2\" table:is-active=\"true\"/>"
                                "<table:table-row>" + floatCell("6") + "</table:table-row></table:table>";
    const QByteArray dde = "<table:dde-links><table:dde-link><office:dde-source office:dde-application=\"excel\"/>"
                           "<table:table><table:table-row>" + floatCell("7") + "</table:table-row></table:table>"
                           "</table:dde-link></table:dde-links>";
    const QByteArray body = "<table:table table:name=\"First\"><table:table-row>" + floatCell("1") + "</table:table-row>"
                          + "</table:table>" + scenario + cache + dde
                          + "<table:table table:name=\"Second\"><table:table-row>" + floatCell("2")
                          + "</table:table-row></table:table><table:table table:name=\"Empty\"/>";
    QTemporaryDir dir;
    const auto workbook = loadWorkbook(package(dir.path(), "links.ods", content(body)));
    ASSERT_EQ(workbook->sheetCount(), 3);
    EXPECT_EQ(workbook->sheet(0).name(), QStringLiteral("First"));
    EXPECT_EQ(workbook->sheet(1).name(), QStringLiteral("Second"));
    EXPECT_EQ(workbook->sheet(2).name(), QStringLiteral("Empty"));
    EXPECT_EQ(textAt(*workbook, 0, 1, 1), "1");
    EXPECT_EQ(textAt(*workbook, 1, 1, 1), "2");
    EXPECT_EQ(workbook->sheet(1).bounds().lastRow, 1u);
    EXPECT_TRUE(workbook->sheet(2).bounds().isEmpty());
}

TEST(OdsReader, RepeatsRunningPastTheGridStopAtItsEdge)
{
    // A repeat count past the grid once wrapped round the row counter, and
    // the next row's value overwrote A1: a real difference read as none.
    // Values past the edge are left out, as a spreadsheet opens such a file,
    // and a notice says so.
    QTemporaryDir dir;
    const auto open = [&](const char* name, const QByteArray& rows) {
        return loadWorkbook(package(dir.path(), name, content("<table:table table:name=\"T\">" + rows + "</table:table>")));
    };
    const QString notice = QStringLiteral("the sheet \"T\" has values below row 1,048,576 or right of column 16,384, "
                                          "the last a sheet can have: they are left out of the comparison");
    const QByteArray first = "<table:table-row>" + floatCell("1") + "</table:table-row>";
    const QByteArray later = "<table:table-row>" + floatCell("2") + "</table:table-row>";
    for (const char* count : {"18446744073709551615", "18446744073709551616", "18446744073709551614", "-1"}) {
        const auto workbook = open("rows.ods", first + "<table:table-row table:number-rows-repeated=\"" + QByteArray(count)
                                                   + "\"/><table:table-row/>" + later);
        EXPECT_EQ(textAt(*workbook, 0, 1, 1), "1") << count;
        EXPECT_EQ(workbook->sheet(0).cellCount(), 1u) << count;
        EXPECT_EQ(workbook->notices(), QStringList(notice)) << count;
    }
    const auto columns = open("columns.ods", "<table:table-row>" + floatCell("1")
                                                 + "<table:table-cell table:number-columns-repeated=\"18446744073709551615\"/>"
                                                   "<table:table-cell/>" + floatCell("2") + "</table:table-row>");
    EXPECT_EQ(textAt(*columns, 0, 1, 1), "1");
    EXPECT_EQ(columns->sheet(0).cellCount(), 1u);
    EXPECT_EQ(columns->notices(), QStringList(notice));
    // A row of values repeated to the last row and one more: every row up to
    // the edge holds them.
    const auto toEdge = open("edge-values.ods", "<table:table-row table:number-rows-repeated=\"1048576\">" + floatCell("3")
                                                    + "</table:table-row>" + later);
    EXPECT_EQ(toEdge->sheet(0).bounds().lastRow, 1048576u);
    EXPECT_EQ(toEdge->sheet(0).cellCount(), 1048576u);
    EXPECT_EQ(toEdge->notices(), QStringList(notice));

    // Filler that reaches the edge exactly, as every writer puts it, is no value.
    const QString edge = package(dir.path(), "edge.ods",
                                 content("<table:table table:name=\"T\">" + first
                                         + "<table:table-row table:number-rows-repeated=\"1048575\">"
                                           "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>"
                                           "<table:table-row table:number-rows-repeated=\"5\"/></table:table>"));
    const auto workbook = loadWorkbook(edge);
    EXPECT_EQ(workbook->sheet(0).bounds().lastRow, 1u);
    EXPECT_EQ(textAt(*workbook, 0, 1, 1), "1");
}

TEST(OdsReader, TextThatMarkupExpandsIsBounded)
{
    // A cell holds at most 32,767 characters, however many spaces its
    // markup asks for: 3,000 runs of 65,536 spaces once made 400 MB.
    QByteArray spaces = "<table:table-cell office:value-type=\"string\"><text:p>x";
    for (int i = 0; i < 3000; ++i)
        spaces += "<text:s text:c=\"65536\"/>";
    spaces += "y</text:p></table:table-cell>";
    const QByteArray letters = "<table:table-cell office:value-type=\"string\"><text:p>" + QByteArray(40000, 'z')
                             + "</text:p><text:p>more</text:p></table:table-cell>";
    const QByteArray attribute = "<table:table-cell office:value-type=\"string\" office:string-value=\""
                               + QByteArray(33000, 'w') + "\"/>";
    QTemporaryDir dir;
    const auto workbook = loadWorkbook(package(
        dir.path(), "spaces.ods",
        content("<table:table table:name=\"T\"><table:table-row>" + spaces + letters + attribute
                + "</table:table-row></table:table>")));
    for (std::uint32_t column = 1; column <= 3; ++column) {
        const CellValue value = workbook->value(workbook->sheet(0), 1, column);
        ASSERT_EQ(value.type, CellType::Text);
        EXPECT_EQ(value.text->size(), 32767) << column;
    }
    EXPECT_TRUE(workbook->value(workbook->sheet(0), 1, 1).text->startsWith(QLatin1String("x   ")));

    // And the texts of a whole workbook are bounded in the memory they take:
    // their characters and, for many tiny texts mostly, the bookkeeping of
    // each; the message says so rather than that the file holds a gigabyte
    // of characters.
    WorkbookData held;
    const QString full(qsizetype(kMaxCellTextLength), QLatin1Char('a'));
    const std::uint64_t fits = kMaxTextBytes / (2 * kMaxCellTextLength + 64); // characters and bookkeeping
    for (std::uint64_t i = 0; i < fits; ++i)
        held.addString(full); // shares one buffer: counted, not copied
    try {
        held.addString(full);
        ADD_FAILURE() << "a workbook took more text than it may hold";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.description(),
                  QStringLiteral("its texts need more than 1,024 MB of memory, more than Duolex can compare"));
    }
}

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(QByteArray bytes) : bytes_(std::move(bytes)) {}
    std::size_t read(char* buffer, std::size_t capacity) override
    {
        const std::size_t count = std::min<std::size_t>(capacity, std::size_t(bytes_.size()) - position_);
        std::memcpy(buffer, bytes_.constData() + position_, count);
        position_ += count;
        return count;
    }

private:
    QByteArray bytes_;
    std::size_t position_ = 0;
};

TEST(OdsReader, NonFiniteNumbersReachTheWorkbookAsNumbers)
{
    // As for xls: the workbook's one guard decides how they read.
    const QByteArray document =
        "<?xml version=\"1.0\"?><office:document " + kNamespaces + "><office:automatic-styles>"
        "<number:boolean-style style:name=\"B\"/><number:date-style style:name=\"D\"/>"
        "<style:style style:name=\"yes\" style:family=\"table-cell\" style:data-style-name=\"B\"/>"
        "<style:style style:name=\"day\" style:family=\"table-cell\" style:data-style-name=\"D\"/>"
        "</office:automatic-styles><office:body><office:spreadsheet><table:table table:name=\"T\"><table:table-row>"
        + floatCell("nan") + floatCell("inf") + floatCell("-infinity", "yes") + floatCell("nan", "day")
        + "<table:table-cell office:value-type=\"currency\" office:value=\"inf\"/>"
        "</table:table-row></table:table></office:spreadsheet></office:body></office:document>";
    MemorySource source(document);
    test::RecordingSink sink;
    readFlatOds(source, sink);
    ASSERT_EQ(sink.calls.size(), 5u);
    for (std::size_t i = 0; i < sink.calls.size(); ++i) {
        EXPECT_EQ(sink.calls[i].column, i + 1);
        EXPECT_EQ(sink.calls[i].kind, "number") << i;
        EXPECT_FALSE(std::isfinite(sink.calls[i].value)) << i;
    }
}

TEST(OdsReader, APackageWithoutItsMimetypeIsKnownByItsManifest)
{
    QTemporaryDir dir;
    const QByteArray body = content("<table:table table:name=\"T\"><table:table-row><table:table-cell "
                                    "office:value-type=\"float\" office:value=\"7\"/></table:table-row></table:table>");
    const auto manifest = [](const char* rootType, const char* otherEntry) {
        return QByteArray("<?xml version=\"1.0\"?><manifest:manifest "
                          "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                          "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"")
             + rootType + "\"/>" + otherEntry + "</manifest:manifest>";
    };
    const auto refusal = [&](const char* name, const test::PackageParts& parts) {
        try {
            loadWorkbook(test::writePackage(dir.path(), QString::fromLatin1(name), parts));
        } catch (const Failure& failure) {
            return failure.description();
        }
        return QStringLiteral("opened");
    };

    // A spreadsheet stored without the entry opens as one.
    const auto book = loadWorkbook(test::writePackage(
        dir.path(), QStringLiteral("nomimetype.ods"),
        {{"META-INF/manifest.xml", manifest("application/vnd.oasis.opendocument.spreadsheet", "")},
         {"content.xml", body}}));
    ASSERT_EQ(book->sheetCount(), 1);
    EXPECT_EQ(textAt(*book, 0, 1, 1), "7");

    // A text document holding an embedded spreadsheet is no spreadsheet; a
    // zip with neither manifest nor content types is no workbook.
    const char* embedded = "<manifest:file-entry manifest:full-path=\"Object 1/\" "
                           "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>";
    EXPECT_TRUE(refusal("text.ods", {{"META-INF/manifest.xml", manifest("application/vnd.oasis.opendocument.text", embedded)},
                                     {"content.xml", body}})
                    .contains(QStringLiteral("OpenDocument file, but not a spreadsheet")));
    EXPECT_TRUE(refusal("plain.ods", {{"content.xml", body}}).contains(QStringLiteral("zip archive, not a workbook")));
}

} // namespace
} // namespace duolex
