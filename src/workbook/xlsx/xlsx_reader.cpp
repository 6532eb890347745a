/*
 * Reads an OOXML package into the sink in a fixed order. The package relationships give the
 * workbook part (xl/workbook.xml by default), its content type is checked, and then the workbook
 * part and its relationships are read. Shared strings and number styles come before any sheet,
 * because every sheet's context holds them. All listed sheets are added to the sink first, in
 * workbook order, and only then are their cell parts read, each under its index in that order.
 */
#include "workbook/xlsx/xlsx_reader.h"

#include "common/failure.h"
#include "workbook/libreoffice_converter.h"
#include "workbook/workbook_sink.h"
#include "workbook/xlsx/xlsx_content_types.h"
#include "workbook/xlsx/xlsx_relationships.h"
#include "workbook/xlsx/xlsx_shared_strings.h"
#include "workbook/xlsx/xlsx_sheet.h"
#include "workbook/xlsx/xlsx_styles.h"
#include "workbook/xlsx/xlsx_workbook_part.h"
#include "workbook/zip_archive.h"

#include <unordered_map>

namespace duolex {
namespace {

// A part named by the workbook's relationships, or by its usual name when the
// package carries no relationships at all.
std::string findPart(const ZipArchive& archive, const XlsxRelationships& relationships, std::string_view type,
                     const char* usualName)
{
    // A relationship of the type wins even when its target is absent from the archive, and then
    // the result is "" rather than the usual name.
    if (const auto* relationship = relationships.firstOfType(type))
        return archive.contains(relationship->target) ? relationship->target : std::string();
    // The usual name is tried only when the workbook part has no relationships at all.
    if (relationships.empty() && archive.contains(usualName))
        return usualName;
    return {};
}

SheetKind sheetKindOf(const std::string& type)
{
    if (type == "chartsheet")
        return SheetKind::Chart;
    if (type == "dialogsheet")
        return SheetKind::Dialog;
    if (type == "xlMacrosheet" || type == "xlIntlMacrosheet")
        return SheetKind::Macro;
    // "worksheet" and any unknown type are read as worksheets.
    return SheetKind::Worksheet;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The workbook part's content type says what the package is. A part that
// some writer typed only as XML, or not at all, is read as a workbook.
void checkWorkbookContentType(const std::string& type)
{
    // This is tested before the workbook test, because a type containing "ms-excel.sheet.binary"
    // also contains "ms-excel" and would pass as a workbook.
    if (contains(type, "ms-excel.sheet.binary"))
        throw NeedsLibreOffice(QStringLiteral("Excel binary workbook (.xlsb)"));
    const bool workbook = contains(type, "spreadsheetml") || contains(type, "ms-excel");
    // A wordprocessingml type, for example, fails here, while "application/xml" or "" is neither a
    // workbook nor Office and passes.
    if (!workbook && (contains(type, "officedocument") || contains(type, "vnd.ms-")))
        throw Failure(QStringLiteral("it is an Office document, but not a workbook"));
}

} // namespace

void readXlsx(const ZipArchive& archive, WorkbookSink& sink)
{
    std::string workbookPart = "xl/workbook.xml";
    // "" stands for the package itself, whose relationships are in _rels/.rels.
    const XlsxRelationships packageRelationships = readXlsxRelationships(archive, "");
    if (const auto* main = packageRelationships.firstOfType("officeDocument"))
        workbookPart = main->target;
    if (!archive.contains(workbookPart))
        throw Failure(QStringLiteral("the package holds no workbook part"));
    checkWorkbookContentType(readXlsxContentType(archive, workbookPart));

    const XlsxWorkbookPart workbook = readXlsxWorkbookPart(archive, workbookPart);
    const XlsxRelationships relationships = readXlsxRelationships(archive, workbookPart);
    // A workbook without sheets is refused before any sheet reaches the sink.
    if (workbook.sheets.empty())
        throw Failure(QStringLiteral("the workbook lists no sheets"));

    std::vector<std::uint32_t> sharedStrings;
    if (auto part = findPart(archive, relationships, "sharedStrings", "xl/sharedStrings.xml"); !part.empty())
        sharedStrings = readXlsxSharedStrings(archive, part, sink);
    std::vector<XlsxNumberStyle> numberStyles;
    if (auto part = findPart(archive, relationships, "styles", "xl/styles.xml"); !part.empty())
        numberStyles = readXlsxNumberStyles(archive, part);

    // The part of each sheet with cells, or "" where the sheet has none to read.
    std::vector<std::string> parts;
    std::unordered_map<std::string, std::size_t> sheetOfPart;
    for (const auto& entry : workbook.sheets) {
        const XlsxRelationship* target = relationships.byId(entry.relationshipId);
        // A sheet whose relationship id is unknown is still taken as a worksheet, and it gets a
        // notice below instead of cells.
        const SheetKind kind = target ? sheetKindOf(target->type) : SheetKind::Worksheet;
        sink.addSheet(entry.name, kind);
        // Chart and dialog sheets are added to the sink, but they get an empty part and no notice.
        const bool hasCells = kind == SheetKind::Worksheet || kind == SheetKind::Macro;
        std::string part;
        if (hasCells && target && archive.contains(target->target)) {
            part = target->target;
            // Reading one part for many sheets would multiply its cells at no cost to the file.
            const auto [other, fresh] = sheetOfPart.emplace(part, parts.size());
            if (!fresh)
                throw Failure(QStringLiteral("the sheets \"%1\" and \"%2\" are the same part %3")
                                  .arg(workbook.sheets[other->second].name, entry.name, QString::fromStdString(part)));
        } else if (hasCells) {
            sink.addNotice(QStringLiteral("the sheet \"%1\" is listed in the workbook, but its part is missing: "
                                          "it is compared as an empty sheet")
                               .arg(entry.name));
        }
        // parts stays aligned with the sheets added to the sink, empty entries included, so i
        // below is the sink's sheet index.
        parts.push_back(std::move(part));
    }

    // One context serves every sheet; the vectors it refers to live until this function returns,
    // which is after the last readXlsxSheet call.
    const XlsxSheetContext context{sharedStrings, numberStyles, workbook.date1904};
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!parts[i].empty())
            readXlsxSheet(archive, parts[i], context, sink, int(i));
}

} // namespace duolex
