#pragma once

#include "workbook/byte_source.h"
#include "workbook/xml_parser.h"

namespace duolex {

// A fast reader for the plain XML that the large parts of a package (a sheet's
// cells) are written in: UTF-8 elements, attributes and namespaces, text with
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

} // namespace duolex
