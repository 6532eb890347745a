#pragma once

#include "engine/comparison_request.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <optional>
#include <vector>

namespace duolex {

// The options of duolex-diff that fill a comparison request, as the area
// window's fields do.
class RequestOptions {
public:
    RequestOptions();

    void addTo(QCommandLineParser& parser) const;

    // The request for the two files, or the reason the options make none
    // (an unknown mode, a position that is not a number, an option the mode
    // does not read, an alignment the mode does not make, or the bound
    // checks of "Start Comparing"). An absent span is the columns (Rows
    // mode) or rows (Columns mode) that the used cells of both compared
    // sheets cover, so that what only file 2 holds is compared too.
    struct Result {
        ComparisonRequest request;
        QString problem;
    };
    Result requestFrom(const QCommandLineParser& parser, const QString& filePath1, const QString& filePath2) const;

private:
    QCommandLineOption mode_, sheet1_, sheet2_, range1_, range2_, start_, end_, identifying_, ignore_, align_,
        formulas_;
};

} // namespace duolex
