// Opens the input as an xlsx workbook. A zip file is read as it is; any
// other input is taken as the parts of a package, cut at zero bytes:
// xl/workbook.xml, its relationships, the first sheet, the shared strings
// and the styles, so that mutations reach each part's handler. Any outcome
// but a Failure (a crash, a sanitizer report, another exception) is a finding.
#include "fuzz_support.h"
#include "common/failure.h"
#include "workbook/workbook_loader.h"

#include <cstring>

namespace {

// A fixed content-types part with defaults for xml and rels and an override for each part that the
// built package can hold. It also lists docProps parts, which the package never contains, so the
// loader finds a content type for every part whatever the input supplies.
constexpr std::string_view kContentTypes = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="png" ContentType="image/png"/><Default Extension="jpeg" ContentType="image/jpeg"/><Override PartName="/_rels/.rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/_rels/workbook.xml.rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/><Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/><Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>
</Types>)xml";
// The root relationships lead the loader to xl/workbook.xml. Their core and extended properties
// targets are absent from the package.
constexpr std::string_view kPackageRelationships = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>
</Relationships>)xml";
// Used when the input's first piece is empty: one visible sheet whose r:id, rId2, must match the
// worksheet relationship in kWorkbookRelationships.
constexpr std::string_view kWorkbook = R"xml(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><fileVersion appName="Calc"/><workbookPr backupFile="false" showObjects="all" date1904="false"/><workbookProtection/><bookViews><workbookView showHorizontalScroll="true" showVerticalScroll="true" showSheetTabs="true" xWindow="0" yWindow="0" windowWidth="16384" windowHeight="8192" tabRatio="600" firstSheet="0" activeTab="0"/></bookViews><sheets><sheet name="simple" sheetId="1" state="visible" r:id="rId2"/></sheets><calcPr iterateCount="100" refMode="A1" iterate="false" iterateDelta="0.001"/><extLst><ext xmlns:loext="http://schemas.libreoffice.org/" uri="{7626C862-2A13-11E5-B345-FEFF819CDC9F}"><loext:extCalcPr stringRefSyntax="CalcA1ExcelA1"/></ext></extLst></workbook>)xml";
// Used when the second piece is empty: rId2 resolves to worksheets/sheet1.xml, the part the third
// piece fills, and rId1 and rId3 resolve to the styles and shared strings parts.
constexpr std::string_view kWorkbookRelationships = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
</Relationships>)xml";

} // namespace

// Runs once for each input after LLVMFuzzerInitialize has set up the process; any outcome except a
// return or a caught Failure is reported.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace duolex::fuzz;
    try {
        // A real zip goes to the loader unchanged, so seeds taken from actual xlsx files still
        // exercise the package reader.
        if (size >= 4 && std::memcmp(data, "PK\x03\x04", 4) == 0) {
            duolex::loadWorkbook(inputFile(data, size, "xlsx"));
            return 0;
        }
        // The five pieces fill, in order, the workbook, its relationships, the sheet, the shared
        // strings and the styles. For example, "A\0B\0C" makes A the workbook, B the relationships
        // and C the sheet, and leaves the shared strings and the styles empty.
        const auto part = pieces(data, size, 5);
        // Empty workbook or relationships pieces fall back to the fixed texts, so that an input
        // with few zero bytes still reaches the sheet handler. The sheet, shared strings and
        // styles parts are added even when they are empty. The views point into data, which stays
        // valid until packageFile has closed the zip.
        duolex::loadWorkbook(packageFile({{"[Content_Types].xml", kContentTypes},
                                          {"_rels/.rels", kPackageRelationships},
                                          {"xl/workbook.xml", part[0].empty() ? kWorkbook : part[0]},
                                          {"xl/_rels/workbook.xml.rels", part[1].empty() ? kWorkbookRelationships : part[1]},
                                          {"xl/worksheets/sheet1.xml", part[2]},
                                          {"xl/sharedStrings.xml", part[3]},
                                          {"xl/styles.xml", part[4]}},
                                         "xlsx"));
    } catch (const duolex::Failure&) {
    }
    // The fuzzer's contract: 0 for every input that did not crash.
    return 0;
}
