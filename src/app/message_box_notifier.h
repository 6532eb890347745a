#pragma once

#include "common/notifier.h"

namespace duolex {

// Notices as the windows show them: a message box with OK only, the warning
// icon for error reports and mistakes, none for plain notices. Passwords are
// asked in a small dialog that names the file and hides what is typed; its
// Cancel cancels the run (QuestionCancelled).
class MessageBoxNotifier final : public Notifier {
public:
    void show(const Notice& notice) override;
    std::optional<QString> askPassword(const PasswordPrompt& prompt) override;
};

// The text of the password dialog for `prompt`.
QString passwordPromptText(const PasswordPrompt& prompt);

} // namespace duolex
