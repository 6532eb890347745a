/*
 * Assembles a one-sheet xlsx from cells held in a map keyed by row, then column, so write emits
 * rows and cells in ascending order whatever order they were added in. number and text each store
 * only the tail of a cell element, after its reference. write puts the reference in front of each
 * tail and wraps every run of cells that share a row in one row element.
 */
#include "support/xlsx_builder.h"

#include "support/package_builder.h"

#include "workbook/cell_reference.h"

namespace duolex::test {
namespace {

QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

} // namespace

XlsxBuilder& XlsxBuilder::number(std::uint32_t row, std::uint32_t column, double value)
{
    // 17 significant digits bring any double back exactly. A later call for the same cell replaces
    // the earlier one.
    cells_[{row, column}] = "><v>" + QByteArray::number(value, 'g', 17) + "</v></c>";
    return *this;
}

XlsxBuilder& XlsxBuilder::text(std::uint32_t row, std::uint32_t column, const QString& value)
{
    cells_[{row, column}] = " t=\"inlineStr\"><is><t>" + escaped(value) + "</t></is></c>";
    return *this;
}

QString XlsxBuilder::write(const QString& folder, const QString& name) const
{
    QByteArray rows;
    // 0 means no row element is open yet, since rows are numbered from 1.
    std::uint32_t openRow = 0;
    for (const auto& [place, content] : cells_) {
        if (place.first != openRow) {
            if (openRow != 0)
                rows += "</row>";
            openRow = place.first;
            rows += "<row r=\"" + QByteArray::number(openRow) + "\">";
        }
        rows += "<c r=\"" + columnLetters(place.second).toLatin1() + QByteArray::number(place.first) + "\"" + content;
    }
    if (openRow != 0)
        rows += "</row>";
    PackageParts parts = xlsxParts(rows);
    parts["xl/workbook.xml"] = workbookPart("<sheet name=\"" + escaped(sheetName_) + "\" sheetId=\"1\" r:id=\"rId1\"/>");
    return writePackage(folder, name, parts);
}

} // namespace duolex::test
