#pragma once

#include "common/notifier.h"

namespace duolex {

// Notices of the command-line tool: the first error report of a run prints
// its first line (what failed, naming the file; the later ones follow from
// it); other notices print as notes, each line with the prefix
// "duolex-diff: note: ". Everything goes to stderr, control characters
// escaped. Whether the run failed is the run's to say, not the messages'.
class ConsoleNotifier final : public Notifier {
public:
    void show(const Notice& notice) override;

private:
    bool reported_ = false;
};

} // namespace duolex
