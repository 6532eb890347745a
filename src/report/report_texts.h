#pragma once

#include <QString>

namespace duolex {

// The three texts the documents are made of, built while a comparison
// reports its results and handed to the report writer at its end.
struct ReportTexts {
    QString ReportRows;
    QString VisualizedBody;
    QString AreasText;
};

} // namespace duolex
