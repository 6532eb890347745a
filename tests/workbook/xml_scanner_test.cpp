// The scanner that reads the large parts must read every part as expat does,
// leaving to expat what it does not read itself; and a sheet it leaves
// part-way through must be read once, from its start.
#include "common/failure.h"
#include "support/package_builder.h"
#include "workbook/cell_reference.h"
#include "workbook/reader_limits.h"
#include "workbook/workbook_loader.h"
#include "workbook/xml_scanner.h"
#include "workbook/zip_archive.h"
#include "xml_agreement.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

using fuzz::scannerDisagreement;

class WholeSource final : public ByteSource {
public:
    explicit WholeSource(std::string_view data) : data_(data) {}
    std::size_t read(char* buffer, std::size_t capacity) override
    {
        const std::size_t count = std::min(capacity, data_.size() - position_);
        std::copy_n(data_.data() + position_, count, buffer);
        position_ += count;
        return count;
    }

private:
    std::string_view data_;
    std::size_t position_ = 0;
};

struct Ignoring final : XmlHandler {
    void startElement(const XmlName&, const XmlAttributes&) override {}
    void endElement(const XmlName&) override {}
};

// Whether the scanner reads the part to its end itself.
bool scannerReads(std::string_view xml)
{
    Ignoring ignoring;
    WholeSource source(xml);
    return scanXml(source, ignoring);
}

constexpr std::string_view kSheetStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"x14ac\" "
    "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\">";

TEST(XmlScanner, ReadsTheMarkupSheetsAreWrittenInItselfAndAsExpatDoes)
{
    const std::string sheet = std::string(kSheetStart)
        + "<dimension ref=\"A1:C2\"/><sheetData><row r=\"1\" spans=\"1:3\" x14ac:dyDescent=\"0.25\">"
          "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"2\"><f>SUM(A2:A9)&amp;\"x\"</f><v>3.5</v></c>"
          "<c r=\"C1\" t=\"inlineStr\"><is><r><t xml:space=\"preserve\"> a &lt;b&gt; &#169;&#x1F600; </t></r></is></c>"
          "</row>\n  <row r = '2' ><c r='A2' t='str'><v>caf\xC3\xA9 \xF0\x9F\x98\x80 > ]] ]&gt;</v></c></row>"
          "</sheetData><!-- a comment - with dashes --><x:extra xmlns:x=\"urn:x\" x:a=\"1\"\ta=\"2\"/></worksheet>\n";
    const std::vector<std::string> cases = {
        sheet,
        // Line ends: CR LF and a lone CR are line feeds in text; in a value
        // they, tabs and line feeds are blanks, but not when written as references.
        "<a b=\"1\r\n2\r3\t4\n5&#10;6&#13;\">x\r\ny\rz&#13;\r</a>",
        // A byte-order mark, and declarations in their other forms.
        "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?><a/>",
        "<?xml version=\"1.0\"?>\n<!-- before --><a/><!-- after -->\n",
        "<?xml version=\"1.0\"  standalone='no' ?><a>&quot;&apos;</a>",
        // Namespaces declared, redeclared and undeclared in nested scopes.
        "<p:a xmlns:p=\"urn:1\" xmlns=\"urn:d\"><p:b xmlns:p=\"urn:2\" p:c=\"1\"><c xmlns=\"\"/></p:b><p:b/></p:a>",
        // Text in CDATA sections, with what markup would mean outside them.
        "<a><![CDATA[<b>&amp;]]]]><![CDATA[>\r\n]]>tail</a>",
        // The predefined attribute namespace, and one prefix for two namespaces in turn.
        "<a xml:space=\"preserve\" xml:lang=\"en\"><b xmlns:q=\"urn:1\" q:x=\"1\"/><b xmlns:q=\"urn:2\" q:x=\"2\"/></a>",
    };
    for (const std::string& xml : cases) {
        SCOPED_TRACE(xml);
        EXPECT_EQ(scannerDisagreement(xml), "");
        EXPECT_TRUE(scannerReads(xml));
    }
}

TEST(XmlScanner, LeavesToExpatWhatItDoesNotReadItselfAndWhatIsNotWellFormed)
{
    const std::vector<std::string> cases = {
        "",
        "   ",
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
        "<?xml-stylesheet href=\"s\"?><a/>",
        "<a><?pi x?></a>",
        std::string("\xFF\xFE<\0a\0/\0>\0", 10),
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>",
        "<?xml version=\"1.1\"?><a/>",
        " <?xml version=\"1.0\"?><a/>",
        "<\xC3\xA9l\xC3\xA9ment/>",
        "<a>&nbsp;</a>",
        "<a>&#0;</a>",
        "<a>&#xD800;</a>",
        "<a>&#X41;</a>",
        "<a b=\"1\" b=\"2\"/>",
        "<a xmlns:p=\"urn:1\" xmlns:q=\"urn:1\" p:b=\"1\" q:b=\"2\"/>",
        "<a xmlns:p=\"urn:1\" xmlns:p=\"urn:2\"/>",
        "<p:a/>",
        "<a p:b=\"1\"/>",
        "<a xmlns:p=\"\"/>",
        "<a xmlns:xml=\"urn:1\"/>",
        "<a xmlns=\"http://www.w3.org/XML/1998/namespace\"/>",
        "<xmlns:a/>",
        "<a:b:c xmlns:a=\"urn:1\"/>",
        "<a>\x01</a>",
        "<a>\xC3</a>",
        "<a>\xED\xA0\x80</a>",
        "<a>\xEF\xBF\xBE</a>",
        "<a>\xC0\xAF</a>",
        "<a>]]></a>",
        "<a><!-- a -- b --></a>",
        "<a><!-- a ---></a>",
        "<a/><b/>",
        "<a/>text",
        "text<a/>",
        "<a>",
        "<a></b>",
        "<a b=\"1\"c=\"2\"/>",
        "<a b=\"<\"/>",
        "<a b=1/>",
        "<a b/>",
        "< a/>",
        "<a/ >",
        "<a>&amp</a>",
        "<![CDATA[x]]><a/>",
        "<a><![CDATA[x]]</a>",
        "<a></a >x",
    };
    for (const std::string& xml : cases) {
        SCOPED_TRACE(xml);
        EXPECT_EQ(scannerDisagreement(xml), "");
        EXPECT_FALSE(scannerReads(xml));
    }
    // Deeper than expat is allowed to nest, which expat then refuses.
    std::string deep;
    for (int i = 0; i <= kMaxXmlDepth; ++i)
        deep += "<a>";
    EXPECT_EQ(scannerDisagreement(deep), "");
    EXPECT_FALSE(scannerReads(deep));
}

TEST(XmlScanner, MarkupAndTextLongerThanItsBufferAreReadAsExpatReadsThem)
{
    // A value of 2 MB: one piece of markup longer than the scanner holds.
    const std::string longValue = "<a b=\"" + std::string(2 << 20, 'x') + "\"/>";
    EXPECT_EQ(scannerDisagreement(longValue), "");
    EXPECT_FALSE(scannerReads(longValue));
    // Text of 3 MB in one element, references, line ends and characters of
    // several bytes at every offset near where the buffer cuts it.
    std::string text = "<a>";
    while (text.size() < (3u << 20)) {
        text += "\xF0\x9F\x98\x80 &amp;\r\n&#x20AC;]]x\xC3\xA9";
        text += std::string(text.size() % 7, 'y');
    }
    text += "</a>";
    EXPECT_EQ(scannerDisagreement(text), "");
    EXPECT_TRUE(scannerReads(text));
    // Blanks beyond a few outside the root: expat holds them as one piece.
    const std::string blanks = "<a/>" + std::string(100000, ' ');
    EXPECT_EQ(scannerDisagreement(blanks), "");
    EXPECT_FALSE(scannerReads(blanks));
}

TEST(XmlScanner, CommittedFuzzInputsAgree)
{
    const QDir folder(QStringLiteral(DUOLEX_FUZZ_CORPUS_DIR "/xml_scanner"));
    int inputs = 0;
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(scannerDisagreement(std::string_view(bytes.constData(), std::size_t(bytes.size()))), "") << name.toStdString();
        ++inputs;
    }
    EXPECT_GT(inputs, 10);
}

// A sheet the scanner reads part-way and then leaves to expat: its cells and
// texts are those of one reading, not two.
TEST(XmlScanner, ASheetLeftToExpatPartWayIsReadOnceFromItsStart)
{
    QByteArray rows;
    for (int r = 1; r <= 3000; ++r)
        rows += QByteArray("<row r=\"") + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r)
            + "\" t=\"inlineStr\"><is><t>text " + QByteArray::number(r) + "</t></is></c><c r=\"B" + QByteArray::number(r)
            + "\"><v>" + QByteArray::number(r) + "</v></c></row>";
    rows += "<row r=\"3001\"><c r=\"A3001\" t=\"inlineStr\"><is><t>" + QByteArray(40000, 'z') + "</t></is></c></row>";
    test::PackageParts parts = test::xlsxParts(rows);
    // A processing instruction after the cells, which the scanner leaves to expat.
    parts["xl/worksheets/sheet1.xml"].replace("</worksheet>", "<?pi after?></worksheet>");
    QTemporaryDir folder;
    const auto workbook = loadWorkbook(test::writePackage(folder.path(), QStringLiteral("late.xlsx"), parts));
    ASSERT_EQ(workbook->sheetCount(), 1);
    EXPECT_EQ(workbook->sheet(0).cellCount(), 6001u);
    EXPECT_EQ(workbook->cellCount(), 6001u);
    const CellValue first = workbook->value(workbook->sheet(0), 1, 1);
    ASSERT_EQ(first.type, CellType::Text);
    EXPECT_EQ(*first.text, QStringLiteral("text 1"));
    EXPECT_EQ(workbook->value(workbook->sheet(0), 3000, 2).number, 3000.0);
    // The long text was cut once.
    EXPECT_TRUE(workbook->notices().filter(QStringLiteral("1 of its texts are longer")).size() == 1)
        << workbook->notices().join(QLatin1Char('\n')).toStdString();
}

// The shared texts and an OpenDocument's content, left to expat after the
// scanner has read most of them: the texts, sheets and notices of one reading.
TEST(XmlScanner, SharedTextsAndContentLeftToExpatPartWayAreReadOnce)
{
    QTemporaryDir folder;
    const QByteArray longText(40000, 'z'); // longer than a cell holds: cut, with a notice
    QByteArray items;
    for (int i = 0; i < 3000; ++i)
        items += "<si><t>s" + QByteArray::number(i) + "</t></si>";
    items += "<si><t>" + longText + "</t></si><?pi after?>";
    const auto xlsx = [&](const char* name, const QByteArray& last) {
        test::PackageParts parts = test::xlsxParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                                                   "<c r=\"B1\" t=\"s\"><v>3000</v></c><c r=\"C1\" t=\"s\"><v>"
                                                   + last + "</v></c></row>");
        parts["xl/sharedStrings.xml"] = test::sharedStringsPart(items);
        return test::writePackage(folder.path(), QString::fromLatin1(name), parts);
    };
    const auto book = loadWorkbook(xlsx("texts.xlsx", "2999"));
    const auto text = [](const WorkbookData& workbook, int sheet, std::uint32_t row, std::uint32_t column) {
        const CellValue value = workbook.value(workbook.sheet(sheet), row, column);
        return value.type == CellType::Text ? value.text->toStdString() : std::string("(not a text)");
    };
    EXPECT_EQ(text(*book, 0, 1, 1), "s0");
    EXPECT_EQ(text(*book, 0, 1, 2).size(), std::size_t(kMaxCellTextLength));
    EXPECT_EQ(text(*book, 0, 1, 3), "s2999");
    EXPECT_EQ(book->notices().filter(QStringLiteral("1 of its texts are longer")).size(), 1)
        << book->notices().join(QLatin1Char('\n')).toStdString();
    // The table holds 3,001 texts, not twice as many.
    try {
        loadWorkbook(xlsx("beyond.xlsx", "3001"));
        ADD_FAILURE() << "a reference past the shared texts was read";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.description().contains(QStringLiteral("holds only 3001"))) << failure.description().toStdString();
    }

    QByteArray rows;
    for (int r = 1; r <= 3000; ++r)
        rows += "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"" + QByteArray::number(r)
            + "\"/></table:table-row>";
    const QByteArray content =
        "<?xml version=\"1.0\"?><office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
        "<table:table table:name=\"One\"><table:table-row><table:table-cell office:value-type=\"string\"><text:p>"
        + longText + "</text:p></table:table-cell></table:table-row></table:table>"
        "<table:table table:name=\"Two\">" + rows + "</table:table></office:spreadsheet></office:body><?pi after?>"
        "</office:document-content>";
    const auto ods = loadWorkbook(test::writePackage(
        folder.path(), QStringLiteral("content.ods"),
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}}));
    ASSERT_EQ(ods->sheetCount(), 2);
    EXPECT_EQ(ods->sheet(1).name(), QStringLiteral("Two"));
    EXPECT_EQ(ods->cellCount(), 3001u);
    EXPECT_EQ(text(*ods, 0, 1, 1).size(), std::size_t(kMaxCellTextLength));
    EXPECT_EQ(ods->value(ods->sheet(1), 3000, 1).number, 3000.0);
    EXPECT_EQ(ods->notices().filter(QStringLiteral("1 of its texts are longer")).size(), 1)
        << ods->notices().join(QLatin1Char('\n')).toStdString();
}

// Reading a part again counts towards the package's bounds only what goes
// beyond the first reading.
TEST(XmlScanner, APartReadAgainCountsOnceTowardsThePackagesBounds)
{
    QTemporaryDir folder;
    const QByteArray part(3 << 20, 'x');
    const QString path = test::writePackage(folder.path(), QStringLiteral("p.zip"), {{"part", part}});
    ZipLimits limits;
    limits.packageBytes = 5 << 20; // more than the part, less than twice it
    ZipArchive archive(path, limits);
    auto source = archive.open("part");
    std::vector<char> buffer(1 << 20);
    const auto readAll = [&] {
        std::size_t total = 0;
        while (const std::size_t count = source->read(buffer.data(), buffer.size()))
            total += count;
        return total;
    };
    EXPECT_EQ(readAll(), std::size_t(part.size()));
    ASSERT_TRUE(source->restart());
    EXPECT_EQ(readAll(), std::size_t(part.size()));
}

} // namespace
} // namespace duolex
