#include "workbook/xlsx/xlsx_workbook_part.h"

#include "workbook/xlsx/xlsx_text.h"
#include "workbook/xml_parser.h"
#include "workbook/zip_archive.h"

namespace duolex {
namespace {

class WorkbookPartHandler final : public XmlHandler {
public:
    explicit WorkbookPartHandler(XlsxWorkbookPart& part) : part_(part) {}

    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        if (name.is("sheet")) {
            const char* sheetName = attributes.find("name");
            // r:id lives in the relationships namespace (transitional or strict).
            const char* id = attributes.find("id", "relationships");
            part_.sheets.push_back(XlsxSheetEntry{decodeXlsxText(sheetName ? sheetName : ""), id ? id : ""});
        } else if (name.is("workbookPr")) {
            part_.date1904 = xlsxBoolean(attributes.find("date1904"));
        }
    }
    void endElement(const XmlName&) override {}

private:
    XlsxWorkbookPart& part_;
};

} // namespace

XlsxWorkbookPart readXlsxWorkbookPart(const ZipArchive& archive, const std::string& partName)
{
    XlsxWorkbookPart part;
    auto source = archive.open(partName);
    WorkbookPartHandler handler(part);
    parseXml(*source, handler, QString::fromStdString(partName));
    return part;
}

} // namespace duolex
