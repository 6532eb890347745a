/*
 * Finds the cells that hold a formula in each sheet of an xlsx package by streaming each sheet
 * part through an XML handler. formulaCells reads the workbook part and its relationships to map
 * each sheet to its part. FormulaHandler then records the reference of every main-namespace c
 * element that contains an f element.
 */
#include "corpus/formula_cells.h"

#include "common/failure.h"
#include "workbook/xlsx/xlsx_markup.h"
#include "workbook/xlsx/xlsx_relationships.h"
#include "workbook/xlsx/xlsx_workbook_part.h"
#include "workbook/xml_parser.h"
#include "workbook/zip_archive.h"

namespace duolex::corpus {
namespace {

bool isCell(const XmlName& name) { return ooxml::isMain(name.ns) && name.local == "c"; }

class FormulaHandler final : public XmlHandler {
public:
    explicit FormulaHandler(QSet<QString>& cells) : cells_(cells) {}

    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        // cell_ holds the current cell's reference from its start tag to its end tag, so an f
        // counts only inside a cell with an r attribute.
        if (isCell(name)) {
            const char* reference = attributes.get("", "r");
            cell_ = reference ? QString::fromUtf8(reference) : QString();
        } else if (ooxml::isMain(name.ns) && name.local == "f" && !cell_.isEmpty()) {
            cells_.insert(cell_);
        }
    }
    void endElement(const XmlName& name) override
    {
        if (isCell(name))
            cell_.clear();
    }

private:
    QSet<QString>& cells_;
    QString cell_;
};

} // namespace

std::vector<QSet<QString>> formulaCells(const QString& xlsxPath)
{
    const ZipArchive archive(xlsxPath);
    const std::string workbookPart = "xl/workbook.xml";
    const XlsxWorkbookPart workbook = readXlsxWorkbookPart(archive, workbookPart);
    const auto relationships = readXlsxRelationships(archive, workbookPart);
    // One set per workbook sheet in workbook order, so indexes match the positions compareDumps
    // pairs sheets by.
    std::vector<QSet<QString>> sheets(workbook.sheets.size());
    for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
        const XlsxRelationship* relationship = relationships.byId(workbook.sheets[s].relationshipId);
        // A sheet with no relationship, or whose target part is absent, keeps an empty set.
        if (!relationship || !archive.contains(relationship->target))
            continue;
        try {
            FormulaHandler handler(sheets[s]);
            auto source = archive.open(relationship->target);
            parseXml(*source, handler, QString::fromStdString(relationship->target));
        } catch (const Failure&) {
            sheets[s].clear();
        }
    }
    return sheets;
}

} // namespace duolex::corpus
