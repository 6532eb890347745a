#pragma once

#include <QString>

namespace duolex {

// Whatever shows the two documents once a comparison has written them: the
// results window's panes, or the command-line tool, which keeps copies.
class ResultsDisplay {
public:
    virtual ~ResultsDisplay() = default;
    virtual void showDocuments(const QString& reportPath, const QString& visualizedPath) = 0;
};

// The installed display (not owned), or nullptr when none shows them.
ResultsDisplay* resultsDisplay();
void setResultsDisplay(ResultsDisplay* display);

} // namespace duolex
