#pragma once

#include <QString>

namespace duolex {

// Whatever shows the two documents once a comparison has written them: the
// results window's panes, or the command-line tool, which puts them in the
// output folder. Given to the documents' writer for the run.
class ResultsDisplay {
public:
    virtual ~ResultsDisplay() = default;
    virtual void showDocuments(const QString& reportPath, const QString& visualizedPath) = 0;
};

} // namespace duolex
