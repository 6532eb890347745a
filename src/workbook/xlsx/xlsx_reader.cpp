#include "workbook/xlsx/xlsx_reader.h"

#include "common/failure.h"
#include "workbook/workbook_sink.h"
#include "workbook/xlsx/xlsx_relationships.h"
#include "workbook/xlsx/xlsx_shared_strings.h"
#include "workbook/xlsx/xlsx_sheet.h"
#include "workbook/xlsx/xlsx_styles.h"
#include "workbook/xlsx/xlsx_workbook_part.h"
#include "workbook/zip_archive.h"

namespace duolex {
namespace {

// A part named by the workbook's relationships, or by its usual name when the
// package carries no relationships at all.
std::string findPart(const ZipArchive& archive, const std::vector<XlsxRelationship>& relationships,
                     std::string_view type, const char* usualName)
{
    if (const auto* relationship = findRelationshipOfType(relationships, type))
        return archive.contains(relationship->target) ? relationship->target : std::string();
    if (relationships.empty() && archive.contains(usualName))
        return usualName;
    return {};
}

bool isSheetWithCells(const std::string& type, SheetKind& kind)
{
    if (type == "worksheet") {
        kind = SheetKind::Worksheet;
        return true;
    }
    if (type == "xlMacrosheet" || type == "xlIntlMacrosheet") {
        kind = SheetKind::Macro;
        return true;
    }
    kind = type == "chartsheet" ? SheetKind::Chart : SheetKind::Dialog;
    return false;
}

} // namespace

void readXlsx(const ZipArchive& archive, WorkbookSink& sink)
{
    std::string workbookPart = "xl/workbook.xml";
    const auto packageRelationships = readXlsxRelationships(archive, ""); // held: `main` points into it
    if (const auto* main = findRelationshipOfType(packageRelationships, "officeDocument"))
        workbookPart = main->target;
    if (!archive.contains(workbookPart))
        throw Failure(QStringLiteral("the package holds no workbook part"));

    const XlsxWorkbookPart workbook = readXlsxWorkbookPart(archive, workbookPart);
    const auto relationships = readXlsxRelationships(archive, workbookPart);

    std::vector<std::uint32_t> sharedStrings;
    if (auto part = findPart(archive, relationships, "sharedStrings", "xl/sharedStrings.xml"); !part.empty())
        sharedStrings = readXlsxSharedStrings(archive, part, sink);
    std::vector<XlsxNumberStyle> numberStyles;
    if (auto part = findPart(archive, relationships, "styles", "xl/styles.xml"); !part.empty())
        numberStyles = readXlsxNumberStyles(archive, part);

    struct SheetPart {
        std::string name;
        bool hasCells;
    };
    std::vector<SheetPart> parts;
    for (const auto& entry : workbook.sheets) {
        const XlsxRelationship* target = nullptr;
        for (const auto& relationship : relationships)
            if (relationship.id == entry.relationshipId)
                target = &relationship;
        if (!target)
            throw Failure(QStringLiteral("the sheet \"%1\" is listed but its part is missing").arg(entry.name));
        SheetKind kind;
        const bool hasCells = isSheetWithCells(target->type, kind);
        sink.addSheet(entry.name, kind);
        parts.push_back(SheetPart{target->target, hasCells});
    }
    if (parts.empty())
        throw Failure(QStringLiteral("the workbook lists no sheets"));

    const XlsxSheetContext context{sharedStrings, numberStyles, workbook.date1904};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].hasCells)
            continue;
        if (!archive.contains(parts[i].name))
            throw Failure(QStringLiteral("the part %1 is missing").arg(QString::fromStdString(parts[i].name)));
        readXlsxSheet(archive, parts[i].name, context, sink, int(i));
    }
}

} // namespace duolex
