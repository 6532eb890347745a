// The xlsx reader on hand-built packages, each case a kind of file found in
// the wild: the cells must read as Excel holds them.
#include "common/failure.h"
#include "engine/cell_text.h"
#include "support/package_builder.h"
#include "support/test_support.h"
#include "workbook/cell_reference.h"
#include "workbook/libreoffice_converter.h"
#include "workbook/workbook_loader.h"
#include "workbook/xlsx/xlsx_reader.h"
#include "workbook/zip_archive.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace duolex {
namespace {

using test::PackageParts;

// A cell's value by its address ("B2") on the sheet at `index`.
CellValue cellAt(const WorkbookData& workbook, int index, const char* address)
{
    CellPosition position;
    if (!parseCellPosition(address, position))
        qFatal("bad address %s", address);
    return workbook.value(workbook.sheet(index), position.row, position.column);
}

// Renders the cell through CompareCellText with the English texts, so every expected string below
// is the text a comparison would show, not the raw value. The sheet index comes last and defaults
// to the first sheet, unlike cellAt, where it comes before the address.
QString textAt(const WorkbookData& workbook, const char* address, int index = 0)
{
    return CompareCellText(cellAt(workbook, index, address), test::englishTexts());
}

// Each test writes its hand-built packages as files into one temporary folder and reads them back
// through the same loader a user's file goes through.
class XlsxReader : public testing::Test {
protected:
    std::shared_ptr<const WorkbookData> open(const PackageParts& parts)
    {
        // The pre-incremented counter names the files book1.xlsx, book2.xlsx and so on, so a test
        // that changes its parts and opens again gets a new file instead of rewriting one it has
        // already read.
        return loadWorkbook(test::writePackage(folder.path(), QStringLiteral("book%1.xlsx").arg(++count), parts));
    }
    QString failure(const PackageParts& parts)
    {
        // Writes the package like open does but returns the message that opening it fails with.
        // Tests check only how that message ends.
        return test::openFailure(test::writePackage(folder.path(), QStringLiteral("book%1.xlsx").arg(++count), parts));
    }

    // QTemporaryDir deletes the folder and every package in it when the fixture is destroyed after
    // each test.
    QTemporaryDir folder;
    int count = 0;
};

// Checks that only SpreadsheetML elements in their proper place count. The A1 cell uses style 1,
// which is the built-in format 14, so its 0 must read as a date in the 1904 system. The foreign
// o:c must add no cell. Each mc:AlternateContent must yield exactly one branch.
TEST_F(XlsxReader, ElementsCountOnlyInTheirOwnNamespaceAndPlace)
{
    PackageParts parts = test::xlsxParts(
        "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c>"
        // A cell of another vocabulary is no cell.
        "<o:c xmlns:o=\"urn:other\" r=\"B1\"><o:v>9</o:v></o:c></row>"
        // Of alternative content, the branch a SpreadsheetML reader takes, and only it.
        "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
        "<mc:Choice Requires=\"x14\"><row r=\"2\"><c r=\"A2\"><v>1</v></c></row></mc:Choice>"
        "<mc:Fallback><row r=\"2\"><c r=\"A2\"><v>2</v></c></row></mc:Fallback></mc:AlternateContent>"
        "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "xmlns:s=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<mc:Choice Requires=\"s\"><row r=\"3\"><c r=\"A3\"><v>3</v></c></row></mc:Choice>"
        "<mc:Choice Requires=\"s\"><row r=\"3\"><c r=\"B3\"><v>4</v></c></row></mc:Choice>"
        "<mc:Fallback><row r=\"3\"><c r=\"C3\"><v>5</v></c></row></mc:Fallback></mc:AlternateContent>");
    // Excel 2013 and later write an x15:workbookPr after the workbook's own:
    // the date system is the first one's.
    parts["xl/workbook.xml"] = test::workbookPart(
        "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>",
        "<workbookPr date1904=\"1\"/><extLst><ext uri=\"{140A7094-0E35-4892-8432-C4D2E57EDEB5}\" "
        "xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\">"
        "<x15:workbookPr chartTrackingRefBase=\"1\"/></ext></extLst>");
    // Number formats of conditional formatting (dxfs) are not the cells' own:
    // format 14 stays the built-in date.
    parts["xl/styles.xml"] = test::stylesPart(
        {}, "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>",
        "<dxfs count=\"1\"><dxf><numFmt numFmtId=\"14\" formatCode=\"0.00%\"/></dxf></dxfs>"
        "<extLst><ext uri=\"{46F421CA-312F-682f-3DD2-61675219B42D}\" "
        "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><x14:dxfs count=\"1\">"
        "<dxf><numFmt numFmtId=\"14\" formatCode=\"0.0\"/></dxf></x14:dxfs></ext></extLst>");
    // A1 expects the first block's Fallback, because a reader takes no Choice that requires x14.
    // The second block requires only the main namespace, so its first Choice is taken, and the
    // second Choice and the Fallback are both dropped.
    const auto workbook = open(parts);
    EXPECT_EQ(cellAt(*workbook, 0, "A1").type, CellType::Date);
    // Serial 0 is day one of the 1904 system, set by the first workbookPr. Neither the x15 one nor
    // the dxf numFmt redefining 14 as a percent may change that result.
    EXPECT_EQ(textAt(*workbook, "A1"), QStringLiteral("1/1/1904"));
    EXPECT_TRUE(cellAt(*workbook, 0, "B1").isEmpty());
    EXPECT_EQ(textAt(*workbook, "A2"), QStringLiteral("2"));
    EXPECT_EQ(textAt(*workbook, "A3"), QStringLiteral("3"));
    EXPECT_TRUE(cellAt(*workbook, 0, "B3").isEmpty());
    EXPECT_TRUE(cellAt(*workbook, 0, "C3").isEmpty());
    // Three cells: A1, the Fallback's A2 and the first Choice's A3. Any stray branch or the
    // foreign element would raise the count.
    EXPECT_EQ(workbook->sheet(0).cellCount(), 3u);
}

// Rebuilds every part with the ISO/IEC 29500 Strict namespaces (purl.oclc.org). A Strict package
// must resolve its relationships, shared strings, styles and date cells exactly as a transitional
// package does.
TEST_F(XlsxReader, StrictPackagesReadLikeTransitionalOnes)
{
    const QByteArray main = "http://purl.oclc.org/ooxml/spreadsheetml/main";
    const QByteArray relationships = "http://purl.oclc.org/ooxml/officeDocument/relationships";
    // Starts from the default package with no rows, then replaces every part it needs. None of the
    // transitional namespaces are left.
    PackageParts parts = test::xlsxParts({});
    parts["_rels/.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" + relationships + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    // The ids rId7 to rId9 differ from the default package's ids, so the sheet r:id has to be
    // followed through this relationships part.
    parts["xl/_rels/workbook.xml.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId7\" Type=\"" + relationships + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId8\" Type=\"" + relationships + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId9\" Type=\"" + relationships + "/styles\" Target=\"styles.xml\"/></Relationships>";
    parts["xl/workbook.xml"] = "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + relationships + "\" conformance=\"strict\">"
        "<workbookPr dateCompatibility=\"0\"/><sheets><sheet name=\"Strict\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>";
    // A1's shared index 0 points at this single entry.
    parts["xl/sharedStrings.xml"] = "<sst xmlns=\"" + main + "\"><si><t>strict text</t></si></sst>";
    parts["xl/styles.xml"] = "<styleSheet xmlns=\"" + main + "\"><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>"
        "</numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>";
    // Strict files hold dates as ISO texts; Excel writes serial 0 as 1899-12-31
    // and counts the 29 February 1900 that never was.
    parts["xl/worksheets/sheet1.xml"] = "<worksheet xmlns=\"" + main + "\"><sheetData><row r=\"1\">"
        "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>1.5</v></c>"
        "<c r=\"C1\" s=\"1\" t=\"d\"><v>2013-11-07T18:45:00</v></c><c r=\"D1\" s=\"1\" t=\"d\"><v>1899-12-31</v></c>"
        "<c r=\"E1\" s=\"1\" t=\"d\"><v>1900-02-29</v></c><c r=\"F1\" s=\"1\" t=\"d\"><v>1900-03-01</v></c>"
        "<c r=\"G1\" s=\"1\" t=\"d\"><v>-PT12H</v></c></row></sheetData></worksheet>";
    // The sheet's name and cells come through the Strict relationship types alone.
    const auto workbook = open(parts);
    ASSERT_EQ(workbook->sheetCount(), 1);
    EXPECT_EQ(workbook->sheet(0).name(), QStringLiteral("Strict"));
    EXPECT_EQ(textAt(*workbook, "A1"), QStringLiteral("strict text"));
    EXPECT_EQ(textAt(*workbook, "B1"), QStringLiteral("1.5"));
    EXPECT_EQ(textAt(*workbook, "C1"), QStringLiteral("11/7/2013 6:45:00 PM"));
    // The serials show the 1900 leap-year rule. 1899-12-31 is serial 0. The nonexistent 1900-02-29
    // still takes serial 60, so 1900-03-01 is 61 and not 60.
    EXPECT_EQ(cellAt(*workbook, 0, "D1").number, 0.0);
    EXPECT_EQ(cellAt(*workbook, 0, "E1").number, 60.0);
    EXPECT_EQ(cellAt(*workbook, 0, "F1").number, 61.0);
    // A negative duration is no time a spreadsheet shows: its number of days.
    EXPECT_EQ(cellAt(*workbook, 0, "G1").type, CellType::Number);
    // -PT12H is half a day backwards, so the cell stays a plain Number with the value -0.5.
    EXPECT_EQ(textAt(*workbook, "G1"), QStringLiteral("-0.5"));
}

// Custom format codes decide between number and date. Style indices 1 to 4 map to numFmt ids 164
// to 167 through the cellXfs order. Style 99 has no xf at all.
TEST_F(XlsxReader, FormatCodesMakeDatesAsExcelReadsThem)
{
    PackageParts parts = test::xlsxParts(
        "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>42</v></c><c r=\"B1\" s=\"2\"><v>42</v></c><c r=\"C1\" s=\"3\"><v>1</v></c>"
        "<c r=\"D1\" s=\"4\"><v>41585</v></c><c r=\"E1\" s=\"99\"><v>7</v></c></row>");
    // Codes are read without regard to case (LibreOffice 3 to 5 and some Mac
    // Excel write GENERAL); LibreOffice's logical values stay numbers.
    parts["xl/styles.xml"] = test::stylesPart(
        "<numFmt numFmtId=\"164\" formatCode=\"GENERAL\"/><numFmt numFmtId=\"165\" formatCode=\"[BLUE]GENERAL\"/>"
        "<numFmt numFmtId=\"166\" formatCode=\"&quot;TRUE&quot;;&quot;TRUE&quot;;&quot;FALSE&quot;\"/>"
        "<numFmt numFmtId=\"167\" formatCode=\"DD/MM/YYYY\"/>",
        "<xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"167\"/>");
    const auto workbook = open(parts);
    // GENERAL in capitals, with or without a colour prefix, is still General. So 42 stays the
    // number 42 and is not shown as a date.
    EXPECT_EQ(cellAt(*workbook, 0, "A1").type, CellType::Number);
    EXPECT_EQ(textAt(*workbook, "A1"), QStringLiteral("42"));
    EXPECT_EQ(textAt(*workbook, "B1"), QStringLiteral("42"));
    // A format made only of quoted TRUE/FALSE sections does not turn 1 into a logical value. The
    // cell stays the Number 1.
    EXPECT_EQ(cellAt(*workbook, 0, "C1").type, CellType::Number);
    EXPECT_EQ(textAt(*workbook, "C1"), QStringLiteral("1"));
    // DD/MM/YYYY in capitals is recognised as a date. Serial 41585 is 7 November 2013, shown in
    // the English month/day/year form and not in the code's order.
    EXPECT_EQ(textAt(*workbook, "D1"), QStringLiteral("11/7/2013"));
    // A format the styles do not have reads as General.
    EXPECT_EQ(textAt(*workbook, "E1"), QStringLiteral("7"));
}

// Cells of type d become serials. They are dates only when their style's format is a date format.
// Style 1 here is the built-in format 22, date with time.
TEST_F(XlsxReader, IsoDateCellsHoldTheirSerialUnlessFormattedAsDates)
{
    const QByteArray rows =
        "<row r=\"1\"><c r=\"A1\" t=\"d\"><v>2013-11-07T06:00:00</v></c><c r=\"B1\" s=\"1\" t=\"d\"><v>2013-11-07T06:00:00</v></c>"
        "<c r=\"C1\" s=\"1\" t=\"d\"><v>10:59:59.9999999999984025</v></c><c r=\"D1\" t=\"d\"><v>PT24H0M0.000S</v></c>"
        "<c r=\"E1\" s=\"1\" t=\"d\"><v>1899-12-31T12:00:00</v></c><c r=\"F1\" t=\"d\"><v>not a date</v></c>"
        "<c r=\"G1\" s=\"1\" t=\"d\"><v>2021-12-31T23:44:51.894</v></c></row>";
    PackageParts parts = test::xlsxParts(rows);
    parts["xl/styles.xml"] = test::stylesPart({}, "<xf numFmtId=\"0\"/><xf numFmtId=\"22\"/>");
    auto workbook = open(parts);
    // A1 has no style, so it stays a Number. 6:00 is a quarter of a day, giving 41585 + 0.25.
    EXPECT_EQ(cellAt(*workbook, 0, "A1").type, CellType::Number);
    EXPECT_EQ(textAt(*workbook, "A1"), QStringLiteral("41585.25"));
    EXPECT_EQ(textAt(*workbook, "B1"), QStringLiteral("11/7/2013 6:00:00 AM"));
    // A time with no date is a fraction of day 0. The long fraction of a second rounds
    // 10:59:59.99… up to 11:00:00.
    EXPECT_EQ(textAt(*workbook, "C1"), QStringLiteral("11:00:00 AM"));
    // PT24H0M0.000S is one whole day, so it reads as serial 1 under General.
    EXPECT_EQ(textAt(*workbook, "D1"), QStringLiteral("1"));
    // Noon on 1899-12-31 is serial 0.5. With a zero day part, only the time is shown.
    EXPECT_EQ(textAt(*workbook, "E1"), QStringLiteral("12:00:00 PM"));
    // A d cell whose value parses as no date or duration keeps its text.
    EXPECT_EQ(textAt(*workbook, "F1"), QStringLiteral("not a date"));
    // .894 of a second rounds the shown seconds up from 51 to 52.
    EXPECT_EQ(textAt(*workbook, "G1"), QStringLiteral("12/31/2021 11:44:52 PM"));

    // In a 1904 workbook the serial under General is of its own date system;
    // a date is the same day in either.
    parts["xl/workbook.xml"] = test::workbookPart("<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>",
                                                  "<workbookPr date1904=\"true\"/>");
    // Reopening writes a new file through the fixture's counter. Only the workbook part changed,
    // now using the "true" spelling of date1904.
    workbook = open(parts);
    // Serials in the 1904 system are 1462 days smaller: 41585.25 − 1462 = 40123.25.
    EXPECT_EQ(textAt(*workbook, "A1"), QStringLiteral("40123.25"));
    EXPECT_EQ(textAt(*workbook, "B1"), QStringLiteral("11/7/2013 6:00:00 AM"));
}

// The inline cells in row 1 and the shared strings in row 2 go through the same whitespace rules.
// Shared index 0 to 4 maps to A2 to E2.
TEST_F(XlsxReader, TextsKeepTheWhitespaceExcelKeeps)
{
    // Without xml:space="preserve" Excel drops the blanks, tabs and line
    // breaks around each t element's text (written as characters or as
    // references), but keeps a t that holds nothing else.
    PackageParts parts = test::xlsxParts(
        "<row r=\"1\">"
        "<c r=\"A1\" t=\"inlineStr\"><is><t>  trimmed value  </t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>&#9;\n value with tabs \n</t></is></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">\tkept\t</t></is></c>"
        "<c r=\"D1\" t=\"inlineStr\"><is><r><t>hello</t></r><r><t> </t></r><r><t>world</t></r></is></c>"
        "<c r=\"E1\" t=\"inlineStr\"><is><t>  line1\n  line2  </t><rPh sb=\"0\" eb=\"1\"><t>phonetic</t></rPh></is></c>"
        "</row><row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>1</v></c><c r=\"C2\" t=\"s\"><v>2</v></c>"
        "<c r=\"D2\" t=\"s\"><v>3</v></c><c r=\"E2\" t=\"s\"><v>4</v></c></row>");
    parts["xl/sharedStrings.xml"] = test::sharedStringsPart(
        "<si><t>EXHIBITION CHAIR\t\t\t\t\t\t</t></si>"
        "<si><t xml:space=\"preserve\">EXHIBITION CHAIR\t\t</t></si>"
        "<si xml:space=\"preserve\"><t>\n inherited \n</t></si>"
        "<si><r><t>Example</t></r><r><rPr><i/></rPr><t xml:space=\"preserve\"> rich text</t></r></si>"
        "<si><t>a_x0009_</t></si>");
    const auto workbook = open(parts);
    // The text is compared through the pointer itself, not CompareCellText, so exact whitespace is
    // checked and not a rendering of it.
    EXPECT_EQ(*cellAt(*workbook, 0, "A1").text, QStringLiteral("trimmed value"));
    EXPECT_EQ(*cellAt(*workbook, 0, "B1").text, QStringLiteral("value with tabs"));
    // With xml:space="preserve" on the t element, the leading and trailing tabs survive.
    EXPECT_EQ(*cellAt(*workbook, 0, "C1").text, QStringLiteral("\tkept\t"));
    // The middle run's t holds only a blank, so that blank is kept. Without it the result would be
    // "helloworld".
    EXPECT_EQ(*cellAt(*workbook, 0, "D1").text, QStringLiteral("hello world"));
    // Only the ends are trimmed; inner line breaks and indents stay. The rPh phonetic text adds
    // nothing to the value.
    EXPECT_EQ(*cellAt(*workbook, 0, "E1").text, QStringLiteral("line1\n  line2"));
    EXPECT_EQ(*cellAt(*workbook, 0, "A2").text, QStringLiteral("EXHIBITION CHAIR"));
    EXPECT_EQ(*cellAt(*workbook, 0, "B2").text, QStringLiteral("EXHIBITION CHAIR\t\t"));
    // xml:space="preserve" set on the si is inherited by its t element.
    EXPECT_EQ(*cellAt(*workbook, 0, "C2").text, QStringLiteral("\n inherited \n"));
    EXPECT_EQ(*cellAt(*workbook, 0, "D2").text, QStringLiteral("Example rich text"));
    // An escaped tab is the text's own, not markup whitespace.
    EXPECT_EQ(*cellAt(*workbook, 0, "E2").text, QStringLiteral("a\t"));
}

// Odd but readable content: empty values, non-finite numbers, sheets with no part or no
// relationship, and a content-types part naming another binary workbook. All of it must open, not
// fail.
TEST_F(XlsxReader, OddButReadablePackagesAreRead)
{
    PackageParts parts = test::xlsxParts(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v/></c><c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"b\"><v></v></c>"
        "<c r=\"D1\"><v>NaN</v></c><c r=\"E1\"><v>-inf</v></c><c r=\"F1\"><v>1e999</v></c><c r=\"G1\"><v>1e-999</v></c>"
        "<c r=\"H1\" t=\"e\"><v>#NUM!</v></c></row>");
    // The single shared string is index 0, used by B1.
    parts["xl/sharedStrings.xml"] = test::sharedStringsPart("<si><t>text</t></si>");
    // Sheets whose part, or whose relationship, is missing read as empty.
    parts["xl/workbook.xml"] = test::workbookPart("<sheet name=\"Lost\" sheetId=\"2\" r:id=\"rId5\"/>"
                                                  "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                                                  "<sheet name=\"Unrelated\" sheetId=\"3\" r:id=\"rId6\"/>");
    // rId5 points to a worksheet part the package does not contain. rId6, used by "Unrelated",
    // gets no relationship at all.
    parts["xl/_rels/workbook.xml.rels"].replace(
        "</Relationships>",
        "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet9.xml\"/></Relationships>");
    // A content-types part that also names a binary workbook (an embedded one)
    // does not make this one binary; a workbook part typed only as XML is read.
    parts["[Content_Types].xml"].replace(
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>",
        "<Override PartName=\"/xl/embeddings/other.xlsb\" "
        "ContentType=\"application/vnd.ms-excel.sheet.binary.macroEnabled.main\"/>");
    const auto workbook = open(parts);
    // All three listed sheets are kept in workbook order, so the real sheet S is index 1 and the
    // cell checks use index 1.
    ASSERT_EQ(workbook->sheetCount(), 3);
    EXPECT_TRUE(workbook->sheet(0).bounds().isEmpty());
    EXPECT_TRUE(workbook->sheet(2).bounds().isEmpty());
    // One notice per missing sheet, in the order they are listed.
    EXPECT_EQ(workbook->notices(),
              QStringList({QStringLiteral("the sheet \"Lost\" is listed in the workbook, but its part is missing: it is "
                                          "compared as an empty sheet"),
                           QStringLiteral("the sheet \"Unrelated\" is listed in the workbook, but its part is missing: "
                                          "it is compared as an empty sheet")}));
    // An empty v, for a shared-string index or a boolean, leaves the cell empty instead of
    // failing.
    EXPECT_TRUE(cellAt(*workbook, 1, "A1").isEmpty());
    EXPECT_EQ(textAt(*workbook, "B1", 1), QStringLiteral("text"));
    EXPECT_TRUE(cellAt(*workbook, 1, "C1").isEmpty());
    // No cell reads as nan or inf: what is not a finite number is #NUM!.
    for (const char* address : {"D1", "E1", "F1", "H1"}) {
        EXPECT_EQ(cellAt(*workbook, 1, address).type, CellType::Error) << address;
        EXPECT_EQ(textAt(*workbook, address, 1), QStringLiteral("#NUM!")) << address;
    }
    // 1e-999 underflows to zero, which is finite, so it reads as 0 and not as an error.
    EXPECT_EQ(textAt(*workbook, "G1", 1), QStringLiteral("0"));
}

// Rewrites every part as UTF-16 with its declaration changed to match, and gives every part name
// backslash separators. Content and part lookup must still work.
TEST_F(XlsxReader, PartsInUtf16AndWithWindowsSeparatorsAreRead)
{
    // Excel Mobile writes its parts in UTF-16; some writers name parts with '\'.
    PackageParts parts = test::xlsxParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>2.5</v></c></row>");
    // Non-ASCII text checks that the UTF-16 decoding is right, not just that the ASCII parts line
    // up.
    parts["xl/sharedStrings.xml"] = test::sharedStringsPart("<si><t>Grüße 東京</t></si>");
    PackageParts written;
    for (auto& [name, content] : parts) {
        QString text = QString::fromUtf8(content);
        text.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"UTF-16\""));
        // A new encoder for each part makes every part start with its own byte-order mark. One
        // shared encoder would write the mark only before the first part.
        QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        // The map key is const in the loop, so the name is copied before its slashes are replaced.
        std::string windowsName = name;
        std::replace(windowsName.begin(), windowsName.end(), '/', '\\');
        written[windowsName] = utf16.encode(text);
    }
    const auto workbook = open(written);
    EXPECT_EQ(textAt(*workbook, "A1"), QStringLiteral("Grüße 東京"));
    EXPECT_EQ(textAt(*workbook, "B1"), QStringLiteral("2.5"));
}

// Packages whose parts contradict what they claim are refused, each with its own outcome.
TEST_F(XlsxReader, PackagesThatCannotBeReadAsTheySayAreRefused)
{
    // The main part's own content type decides: binary workbooks go to LibreOffice.
    PackageParts binary = test::xlsxParts({});
    // Only the workbook part's content type changes, so the rest of the package still looks like
    // xlsx.
    binary["[Content_Types].xml"].replace("spreadsheetml.sheet.main+xml", "ms-excel.sheet.binary.macroEnabled.main");
    {
        // readXlsx is called directly on the archive so that the NeedsLibreOffice exception itself
        // can be caught, not just a message. The block ends the archive's and workbook's lifetimes
        // before the next case.
        const ZipArchive archive(test::writePackage(folder.path(), QStringLiteral("binary.xlsx"), binary));
        WorkbookData workbook;
        EXPECT_THROW(readXlsx(archive, workbook), NeedsLibreOffice);
    }
    PackageParts document = test::xlsxParts({});
    document["[Content_Types].xml"].replace("spreadsheetml.sheet.main+xml",
                                             "wordprocessingml.document.main+xml");
    // failure is called a second time only if the expectation fails, because gtest evaluates the
    // streamed message only then. Each call writes a new file.
    EXPECT_TRUE(failure(document).endsWith(QStringLiteral(": it is an Office document, but not a workbook.")))
        << failure(document).toStdString();

    // Two sheets that are one part would read it twice.
    PackageParts twice = test::xlsxParts("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    twice["xl/workbook.xml"] = test::workbookPart("<sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/>"
                                                  "<sheet name=\"Two\" sheetId=\"2\" r:id=\"rId4\"/>");
    // rId4 targets the same part by an absolute path while rId1 uses the default target. The
    // message names one normalised part, so both spellings resolve to xl/worksheets/sheet1.xml.
    twice["xl/_rels/workbook.xml.rels"].replace(
        "</Relationships>",
        "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"/xl/worksheets/sheet1.xml\"/></Relationships>");
    EXPECT_TRUE(failure(twice).endsWith(
        QStringLiteral(": the sheets \"One\" and \"Two\" are the same part xl/worksheets/sheet1.xml.")))
        << failure(twice).toStdString();

    // Two parts of one name (differing in case only, too): which is meant is unknown.
    PackageParts ambiguous = test::xlsxParts({});
    // The copy's name differs only in case from xl/workbook.xml. Part names are matched without
    // regard to case, so this is two parts with one name.
    ambiguous["xl/Workbook.xml"] = ambiguous["xl/workbook.xml"];
    EXPECT_TRUE(failure(ambiguous).endsWith(
        QStringLiteral(": it holds two parts named xl/workbook.xml, so which one to read is ambiguous.")))
        << failure(ambiguous).toStdString();
}

TEST_F(XlsxReader, TextsLongerThanACellHoldsAreCutAsExcelCutsThem)
{
    // 40000 is above the 32767-character cell limit. C1 adds a final y, which the cut removes too.
    const QByteArray longText(40000, 'x');
    PackageParts parts = test::xlsxParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>0</v></c>"
                                         "<c r=\"C1\" t=\"inlineStr\"><is><t>" + longText + "y</t></is></c></row>");
    parts["xl/sharedStrings.xml"] = test::sharedStringsPart("<si><t>" + longText + "</t></si>");
    const auto workbook = open(parts);
    // The shared string is cut once at 32767, and both cells that use it get the cut text.
    EXPECT_EQ(cellAt(*workbook, 0, "A1").text->size(), 32767);
    // Comparing the pointers, not the texts, shows A1 and B1 hold one shared text object.
    EXPECT_EQ(cellAt(*workbook, 0, "B1").text, cellAt(*workbook, 0, "A1").text); // held once
    EXPECT_EQ(*cellAt(*workbook, 0, "C1").text, *cellAt(*workbook, 0, "A1").text);
    // The shared string and the inline text make 2 texts. A1 and B1 share one entry, so it is
    // counted once, not per cell.
    EXPECT_EQ(workbook->notices(),
              QStringList(QStringLiteral("2 of its texts are longer than the 32,767 characters a cell holds: each is "
                                         "compared by its first 32,767, as Excel holds it")));

    // A character beyond 16 bits that straddles the cut is left out whole, not halved.
    const QByteArray straddling = QByteArray(32766, 'a') + "\xF0\x9F\x98\x80";
    const auto emoji = open(test::xlsxParts("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + straddling
                                            + "</t></is></c></row>"));
    EXPECT_EQ(*cellAt(*emoji, 0, "A1").text, QString(32766, QLatin1Char('a')));
}

} // namespace
} // namespace duolex
