#pragma once

#include "common/failure.h"

#include <QString>
#include <functional>
#include <optional>

namespace duolex {

// Asking for the password of an encrypted workbook: the file, and whether the
// password given last for it was wrong.
struct PasswordRequest {
    QString path;
    bool wrongBefore = false;
};

// Gives a password, or nothing to cancel. An empty provider cancels at once.
using PasswordProvider = std::function<std::optional<QString>(const PasswordRequest&)>;

// An encrypted workbook that could not be opened for want of the right
// password: none was given, or the one given was wrong.
class PasswordRefused : public Failure {
public:
    PasswordRefused(QString description, bool wrong) : Failure(std::move(description)), wrong_(wrong) {}
    bool wrong() const { return wrong_; }

private:
    bool wrong_;
};

namespace crypto {

// The password Excel tries by itself before asking: a workbook encrypted
// with it opens without a question.
inline constexpr auto kExcelDefaultPassword = "VelvetSweatshop";

// Finds the password that opens a workbook: first `defaultPassword` (when
// there is one) silently, then whatever `provider` gives, until `tryPassword`
// accepts one (returns true) or the provider gives nothing, which throws
// PasswordRefused. Every password is wiped once tried.
void unlock(const QString& path, const char* defaultPassword, const PasswordProvider& provider,
            const std::function<bool(const QString&)>& tryPassword);

} // namespace crypto
} // namespace duolex
