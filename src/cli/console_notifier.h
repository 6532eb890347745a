#pragma once

#include "common/notifier.h"

namespace duolex {

// Notices of the command-line tool: error reports print their first line (what
// failed, naming the file) and mark the run as failed; other notices print as
// notes, each line with the prefix "duolex-diff: note: ". Everything goes to
// stderr, control characters escaped.
class ConsoleNotifier final : public Notifier {
public:
    void show(const Notice& notice) override;
    bool failed() const { return failed_; }

private:
    bool failed_ = false;
};

} // namespace duolex
