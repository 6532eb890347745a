#include "support/xlsx_builder.h"

#include "workbook/cell_reference.h"

#include <QDir>
#include <QFile>
#include <zip.h>

namespace duolex::test {
namespace {

void addPart(zip_t* archive, const char* name, const QByteArray& content)
{
    zip_source_t* source = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
    if (!source || zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) < 0)
        qFatal("cannot add %s to the package", name);
}

QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

} // namespace

XlsxBuilder& XlsxBuilder::number(std::uint32_t row, std::uint32_t column, double value)
{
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
    const QByteArray contentTypes =
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>";
    const QByteArray packageRels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    const QByteArray workbook =
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet name=\"" +
        escaped(sheetName_) + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray workbookRels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
    QByteArray sheet = "<?xml version=\"1.0\"?><worksheet "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    std::uint32_t openRow = 0;
    for (const auto& [place, content] : cells_) {
        if (place.first != openRow) {
            if (openRow != 0)
                sheet += "</row>";
            openRow = place.first;
            sheet += "<row r=\"" + QByteArray::number(openRow) + "\">";
        }
        sheet += "<c r=\"" + columnLetters(place.second).toLatin1() + QByteArray::number(place.first) + "\"" + content;
    }
    if (openRow != 0)
        sheet += "</row>";
    sheet += "</sheetData></worksheet>";

    const QString path = QDir(folder).filePath(name);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        qFatal("cannot create %s", qPrintable(path));
    addPart(archive, "[Content_Types].xml", contentTypes);
    addPart(archive, "_rels/.rels", packageRels);
    addPart(archive, "xl/workbook.xml", workbook);
    addPart(archive, "xl/_rels/workbook.xml.rels", workbookRels);
    addPart(archive, "xl/worksheets/sheet1.xml", sheet);
    if (zip_close(archive) != 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace duolex::test
