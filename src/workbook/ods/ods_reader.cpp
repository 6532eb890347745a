#include "workbook/ods/ods_reader.h"

#include "common/failure.h"
#include "workbook/crypto/ods_decryption.h"
#include "workbook/ods/ods_content_handler.h"
#include "workbook/xml_scanner.h"
#include "workbook/zip_archive.h"

namespace duolex {
namespace {

void finish(int sheetCount)
{
    if (sheetCount == 0)
        throw Failure(QStringLiteral("it is an OpenDocument file without spreadsheet tables"));
}

} // namespace

void readOds(const ZipArchive& archive, WorkbookSink& sink, const crypto::OdsDecryption* decryption)
{
    // An encrypted package keeps its manifest readable and says so there.
    if (!decryption && archive.contains("META-INF/manifest.xml")
        && archive.readAll("META-INF/manifest.xml").find("encryption-data") != std::string::npos)
        throw Failure(QStringLiteral("the workbook is password-protected"));
    const auto open = [&](const char* name) { return decryption ? decryption->open(archive, name) : archive.open(name); };
    // The common styles first: the content's cell styles may name them.
    OdsStyles styles;
    if (archive.contains("styles.xml")) {
        auto source = open("styles.xml");
        OdsStylesPartHandler handler(styles);
        parseXml(*source, handler, QStringLiteral("styles.xml"));
    }
    int sheets = 0;
    readLargePart([&] { return open("content.xml"); }, "content.xml", sink, [&](auto&& parse) {
        // The content's own styles join a copy, so that a second reading starts from the common ones.
        OdsStyles all = styles;
        OdsContentHandler handler(sink, all);
        const bool read = parse(handler);
        sheets = handler.sheetCount();
        return read;
    });
    finish(sheets);
}

void readFlatOds(ByteSource& source, WorkbookSink& sink)
{
    OdsStyles styles;
    OdsContentHandler handler(sink, styles);
    parseXml(source, handler, QStringLiteral("document"));
    finish(handler.sheetCount());
}

} // namespace duolex
