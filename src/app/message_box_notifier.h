#pragma once

#include "common/notifier.h"

namespace duolex {

// Notices as the windows show them: a message box with OK only, the warning
// icon for error reports, none for plain notices.
class MessageBoxNotifier final : public Notifier {
public:
    void show(const Notice& notice) override;
};

} // namespace duolex
