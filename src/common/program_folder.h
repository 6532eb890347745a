#pragma once

#include <QString>

namespace duolex {

// The folder that holds the program file, without a trailing separator.
QString programFolder();

// The folder of the program's own files once installed (share/duolex beside
// the bin folder that holds the program), without a trailing separator.
QString installedDataFolder();

// A file the program reads for itself ("Samples/sample1.xls", "Splash",
// "HAND-M.CUR", "x/o.cjs"): beside the program when it is there (a build),
// else in the installed data folder when it is there; the path beside the
// program when it is in neither.
QString programFile(const QString& relativePath);

} // namespace duolex
