#pragma once

#include "report/document_body.h"

#include "report/html_text.h"

namespace duolex {

// The three texts the documents are made of, built while a comparison
// reports its results and handed to the report writer at its end: the
// report's rows and the drawing, each perhaps hundreds of megabytes, as
// document bodies, and the small text both documents open with.
struct ReportTexts {
    DocumentBody ReportRows;
    DocumentBody VisualizedBody;
    HtmlText AreasText;
};

} // namespace duolex
