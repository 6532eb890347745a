#pragma once

#include "common/notifier.h"

#include <array>

namespace duolex {

// Notices of the command-line tool: the first failure of a run, a mistake or
// a fault's error report, prints its first line (what failed, naming the
// file; the later ones follow from it); other notices print as notes, each
// line with the prefix "duolex-diff: note: ". Everything goes to stderr,
// control characters escaped. Whether the run failed is the run's to say,
// not the messages'.
// It never prompts: the password of an encrypted file is the one set for it,
// given once (a wrong one is not given again).
class ConsoleNotifier final : public Notifier {
public:
    ~ConsoleNotifier() override;
    void show(const Notice& notice) override;
    std::optional<QString> askPassword(const PasswordPrompt& prompt) override;

    // The password of file 1 or 2.
    void setPassword(int fileNumber, const QString& password);

private:
    bool reported_ = false;
    std::array<std::optional<QString>, 2> passwords_;
};

} // namespace duolex
