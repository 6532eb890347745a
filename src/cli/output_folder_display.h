#pragma once

#include "report/results_display.h"

#include <QString>

namespace duolex {

// Shows the documents the command-line way: puts the pair, staged in a
// private folder inside the output folder, into the output folder together.
// Both replace the earlier pair while the tool holds an exclusive lock
// (flock) on the output folder, so that runs into one folder take turns and
// a program that reads the pair under a shared lock never sees one new
// document beside one old. When the second cannot be put in place, the
// earlier report is put back: the folder keeps its earlier pair.
class OutputFolderDisplay final : public ResultsDisplay {
public:
    explicit OutputFolderDisplay(QString folder) : folder_(std::move(folder)) {}
    void showDocuments(const QString& reportPath, const QString& visualizedPath) override;

private:
    QString folder_;
};

} // namespace duolex
