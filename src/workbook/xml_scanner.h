#pragma once

#include "workbook/byte_source.h"
#include "workbook/workbook_sink.h"
#include "workbook/xml_parser.h"
#include "workbook/zip_archive.h"

#include <memory>
#include <string_view>
#include <utility>

namespace duolex {

// A fast reader for the plain XML that the large parts of a package (a sheet's
// cells, the shared texts, an OpenDocument's content) are written in: UTF-8 elements, attributes and namespaces, text with
// character and predefined entity references, comments and CDATA sections.
// It gives `handler` the events parseXml gives for the same part, the text of
// an element perhaps in other pieces. Anything else (a document type, another
// encoding, processing instructions, names beyond ASCII, a piece of markup
// longer than a megabyte, nesting beyond kMaxXmlDepth) and anything that is
// not well-formed it leaves to parseXml: it returns false, possibly after
// events for the part's beginning, which the caller then discards before
// reading the part again with parseXml, so that expat's limits and messages
// stay the only ones. Exceptions of the handler and the source pass through.
bool scanXml(ByteSource& source, XmlHandler& handler);

// Reads one of the large parts of a package (a sheet, the shared texts, an
// OpenDocument's content) through the scanner, and through expat where the
// scanner leaves it; `open()` gives the part from its start. `read(parse)` makes the part's handlers afresh, calls
// `parse(handler)` once and returns what it returned; where the scanner gives
// up, the sink forgets all it was given since and `read` runs again over the
// part from its start, with parseXml.
template <typename Open, typename Read>
void readLargePart(Open&& open, std::string_view partName, WorkbookSink& sink, Read&& read)
{
    std::unique_ptr<ByteSource> source = open();
    sink.markPart();
    if (read([&](XmlHandler& handler) { return scanXml(*source, handler); }))
        return;
    sink.restartPart();
    if (!source->restart())
        source = open();
    const QString name = QString::fromUtf8(partName.data(), qsizetype(partName.size()));
    read([&](XmlHandler& handler) {
        parseXml(*source, handler, name);
        return true;
    });
}

// The same for a part read straight from the package.
template <typename Read>
void readLargePart(const ZipArchive& archive, std::string_view partName, WorkbookSink& sink, Read&& read)
{
    readLargePart([&] { return archive.open(partName); }, partName, sink, std::forward<Read>(read));
}

} // namespace duolex
