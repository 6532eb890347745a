#pragma once

#include "report/results_display.h"

#include <QString>

namespace duolex {

// Shows the documents the command-line way: puts them into the output folder,
// each replacing an earlier copy only once it is complete.
class CopyingResultsDisplay final : public ResultsDisplay {
public:
    explicit CopyingResultsDisplay(QString folder) : folder_(std::move(folder)) {}
    void showDocuments(const QString& reportPath, const QString& visualizedPath) override;

private:
    QString folder_;
};

} // namespace duolex
