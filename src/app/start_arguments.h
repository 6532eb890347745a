#pragma once

#include <QString>
#include <QStringList>

namespace duolex {

// What the program was started with: `duolex [FILE1 [FILE2]]` fills the path
// boxes, `duolex --compare FILE1 FILE2` also compares them at once (as git's
// difftool or a file manager's "Open with" starts it).
struct StartArguments {
    QStringList files;    // absolute paths, at most two
    bool compare = false; // --compare
    bool help = false;    // --help: print `usage` and end
    QString problem;      // what is wrong with the arguments, when anything is
};

// Reads the program's arguments (the program name first). A file may be
// given as a path, relative to the current folder, or as a file:// address.
StartArguments parseStartArguments(const QStringList& arguments);

// The text --help prints, ending with where the sample workbooks are.
QString startUsage(const QString& samplesFolder);

} // namespace duolex
