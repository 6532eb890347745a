#pragma once

#include <QTemporaryDir>
#include <memory>

namespace duolex {

class Notifier;
class RunFeedback;
class SpreadsheetApp;
class Workbook;

// The two workbooks being compared, each open in an instance of its own (two
// instances even when both paths name the same file). Shared by the windows
// and the comparisons, on the user-interface thread only; opened and closed
// by spreadsheet/spreadsheet_session.h.
struct SpreadsheetSession {
    std::shared_ptr<SpreadsheetApp> App1;
    std::shared_ptr<SpreadsheetApp> App2;
    std::shared_ptr<Workbook> Book1; // set only while App1 is
    std::shared_ptr<Workbook> Book2; // set only while App2 is

    bool isOpen() const { return App1 && App2 && Book1 && Book2; }
};

// Everything the process keeps for all its parts, in one place. The windows,
// duolex-diff and the tests install what is theirs; the parts read it
// through the accessors named here. What a single comparison needs (the
// listeners of its results, the folder and display of its documents) is
// passed to it instead.
struct ProcessState {
    // Where messages go: message boxes in the windows, stderr in duolex-diff,
    // a record in tests (notifier(), common/notifier.h); none: stderr.
    Notifier* notifier = nullptr;
    // What a long run shows while it works: busy pointer, progress, events
    // (runFeedback(), common/run_feedback.h); none: events only.
    RunFeedback* runFeedback = nullptr;
    // The workbooks being compared (spreadsheetSession()).
    SpreadsheetSession session;
    // The windows' folder for the documents, made when first needed and
    // removed with its contents when the program ends (documentFolder(),
    // report/report_writer.h).
    std::unique_ptr<QTemporaryDir> documentFolder;
};

ProcessState& processState();

} // namespace duolex
