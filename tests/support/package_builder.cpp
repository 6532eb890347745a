/*
 * Builds spreadsheet zip packages for tests: each part helper wraps its content in the part's XML
 * root, xlsxParts assembles a one-sheet workbook as a map keyed by part name, and writePackage
 * zips whatever map it gets. Tests change the map between those two calls, so any part can be
 * replaced, removed or damaged. Failing to create, fill or close the archive ends the run through
 * qFatal instead of returning an error.
 */
#include "support/package_builder.h"

#include <QDir>
#include <QFile>
#include <zip.h>

namespace duolex::test {

QString writePackage(const QString& folder, const QString& name, const PackageParts& parts)
{
    const QString path = QDir(folder).filePath(name);
    int error = 0;
    // ZIP_TRUNCATE replaces any file already at that path.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        qFatal("cannot create %s", qPrintable(path));
    // std::map iterates in name order, so [Content_Types].xml ('[' is 0x5B) is added before
    // _rels/.rels ('_' is 0x5F) and before the xl/ parts.
    for (const auto& [part, content] : parts) {
        // With a freep of 0, libzip does not take the buffer, and it reads the buffer only at
        // zip_close, while the caller's map still holds it.
        zip_source_t* source = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        const zip_int64_t index = zip_file_add(archive, part.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0)
            qFatal("cannot add %s", part.c_str());
        // Every part is deflated at level 6.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
    }
    if (zip_close(archive) != 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray sheetPart(const QByteArray& rows)
{
    // The pieces are joined as bytes, so rows must already be well-formed, escaped XML.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + kMainNs + "\" xmlns:r=\""
        + kRelationshipsNs + "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

QByteArray sharedStringsPart(const QByteArray& items)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"") + kMainNs + "\">" + items + "</sst>";
}

QByteArray stylesPart(const QByteArray& numberFormats, const QByteArray& cellFormats, const QByteArray& extra)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"") + kMainNs + "\"><numFmts>"
        + numberFormats + "</numFmts><cellXfs>" + cellFormats + "</cellXfs>" + extra + "</styleSheet>";
}

QByteArray workbookPart(const QByteArray& sheets, const QByteArray& inside)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"") + kMainNs + "\" xmlns:r=\""
        + kRelationshipsNs + "\">" + inside + "<sheets>" + sheets + "</sheets></workbook>";
}

PackageParts xlsxParts(const QByteArray& rows)
{
    PackageParts parts;
    // Only the workbook part needs an override; the other xml parts take the default type
    // application/xml.
    parts["[Content_Types].xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>";
    parts["_rels/.rels"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>";
    // Sheet S's rId1 resolves through xl/_rels/workbook.xml.rels, not through the package's own
    // rId1.
    parts["xl/workbook.xml"] = workbookPart("<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>");
    parts["xl/_rels/workbook.xml.rels"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
        "Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/></Relationships>";
    parts["xl/worksheets/sheet1.xml"] = sheetPart(rows);
    parts["xl/sharedStrings.xml"] = sharedStringsPart({});
    // One cellXfs entry, so style index 0 is number format 0, General.
    parts["xl/styles.xml"] = stylesPart({}, "<xf numFmtId=\"0\"/>");
    return parts;
}

} // namespace duolex::test
