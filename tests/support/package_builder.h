#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <string>

namespace duolex::test {

// The parts of a hand-built zip package, by part name.
using PackageParts = std::map<std::string, QByteArray>;

// Writes the parts as a zip package (deflated) to folder/name; returns its path.
QString writePackage(const QString& folder, const QString& name, const PackageParts& parts);

// The namespaces of the transitional form, for building parts.
inline constexpr char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr char kRelationshipsNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A minimal workbook of one sheet "S" whose sheet data is `rows`, with an
// empty shared-string table and one General cell format. Tests change or
// drop parts to make the case they need.
PackageParts xlsxParts(const QByteArray& rows);

// Parts of that workbook, built from their pieces.
QByteArray sheetPart(const QByteArray& rows);
QByteArray sharedStringsPart(const QByteArray& items);
// numFmts and cellXfs children; `extra` goes after cellXfs (dxfs, extLst).
QByteArray stylesPart(const QByteArray& numberFormats, const QByteArray& cellFormats, const QByteArray& extra = {});
// The workbook part with `inside` between the root and the sheet list, and
// the sheets given as their sheet elements.
QByteArray workbookPart(const QByteArray& sheets, const QByteArray& inside = {});

} // namespace duolex::test
