#pragma once

#include <QTemporaryDir>
#include <memory>

namespace duolex {

class Notifier;
// Everything the process keeps for all its parts, in one place. The windows,
// duolex-diff and the tests install what is theirs; the parts read it
// through the accessors named here. What a single comparison needs (the
// listeners of its results, the folder and display of its documents) is
// passed to it instead.
struct ProcessState {
    // Where messages go: message boxes in the windows, stderr in duolex-diff,
    // a record in tests (notifier(), common/notifier.h); none: stderr.
    Notifier* notifier = nullptr;
    // The windows' folder for the documents, made when first needed and
    // removed with its contents when the program ends (documentFolder(),
    // report/report_writer.h).
    std::unique_ptr<QTemporaryDir> documentFolder;
};

ProcessState& processState();

} // namespace duolex
