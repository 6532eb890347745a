#pragma once

#include <QString>

namespace duolex {

// The folder that holds the program file, without a trailing separator. The
// files the program reads and writes for itself are found there.
QString programFolder();

// A path inside the program folder ("Samples/sample1.xls").
QString programFile(const QString& relativePath);

} // namespace duolex
