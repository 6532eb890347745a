#pragma once

#include <QString>

namespace duolex {

// The three texts a comparison builds and hands to the report writer, with
// the number of report rows of each kind.
struct ReportTexts {
    QString ReportRows;
    QString VisualizedBody;
    QString AreasText;
    int differentValues = 0;
    int missingValues = 0;

    int differences() const { return differentValues + missingValues; }
};

// How many report rows of each kind a run published.
struct ReportCounts {
    int differentValues = 0;
    int missingValues = 0;

    int differences() const { return differentValues + missingValues; }
};

} // namespace duolex
