/*
 * Reads the workbook part with a depth-counting handler placed behind an AlternateContentFilter,
 * and fills an XlsxWorkbookPart as the parse goes. workbookPr directly under the root gives the
 * date system. Each sheet under sheets appends its name and relationship id in document order.
 */
#include "workbook/xlsx/xlsx_workbook_part.h"

#include "workbook/xlsx/xlsx_markup.h"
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
        ++depth_;
        if (!ooxml::isMain(name.ns))
            return;
        if (depth_ == 1) {
            inWorkbook_ = name.local == "workbook";
        } else if (depth_ == 2 && inWorkbook_) {
            // Only a workbookPr that is a direct child of the root sets the date system, and a
            // missing date1904 reads as false.
            inSheets_ = name.local == "sheets";
            // Extensions (x15:workbookPr) carry their own attributes, never the date system.
            if (name.local == "workbookPr")
                part_.date1904 = xlsxBoolean(attributes.get({}, "date1904"));
        } else if (depth_ == 3 && inSheets_ && name.local == "sheet") {
            const char* sheetName = attributes.get({}, "name");
            // The id is looked up in the transitional relationships namespace, then in the strict
            // one. A sheet without either gets an empty id, and a sheet without a name gets an
            // empty name.
            const char* id = attributes.get(ooxml::kRelationships, "id");
            if (!id)
                id = attributes.get(ooxml::kRelationshipsStrict, "id");
            part_.sheets.push_back(XlsxSheetEntry{decodeXlsxText(sheetName ? sheetName : ""), id ? id : ""});
        }
    }
    void endElement(const XmlName&) override
    {
        // Leaving any depth-2 element clears inSheets_, so sheet elements outside sheets are
        // ignored.
        if (depth_-- == 2)
            inSheets_ = false;
    }

private:
    XlsxWorkbookPart& part_;
    int depth_ = 0;
    bool inWorkbook_ = false;
    bool inSheets_ = false;
};

} // namespace

XlsxWorkbookPart readXlsxWorkbookPart(const ZipArchive& archive, const std::string& partName)
{
    XlsxWorkbookPart part;
    auto source = archive.open(partName);
    WorkbookPartHandler handler(part);
    AlternateContentFilter filter(handler);
    parseXml(*source, filter, QString::fromStdString(partName));
    return part;
}

} // namespace duolex
