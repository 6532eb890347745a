/*
 * Tries passwords on an encrypted workbook: the default silently, then each one the provider
 * gives, wiping each after its try, until the caller's check accepts one or the provider cancels.
 */
#include "workbook/crypto/password.h"

#include "workbook/crypto/crypto_support.h"

namespace duolex::crypto {

void unlock(const QString& path, const char* defaultPassword, const PasswordProvider& provider,
            const std::function<bool(const QString&)>& tryPassword)
{
    if (defaultPassword && tryPassword(QString::fromLatin1(defaultPassword)))
        return;
    bool wrongBefore = false;
    while (provider) {
        std::optional<QString> password = provider(PasswordRequest{path, wrongBefore});
        if (!password)
            break;
        const bool accepted = tryPassword(*password);
        wipe(*password);
        if (accepted)
            return;
        wrongBefore = true;
    }
    // Only a provided password that failed makes the refusal say the password was wrong; a
    // rejected default alone counts as no password given.
    if (wrongBefore)
        throw PasswordRefused(QStringLiteral("the workbook is password-protected and the password given is wrong"),
                              true);
    throw PasswordRefused(QStringLiteral("the workbook is password-protected and needs its password"), false);
}

} // namespace duolex::crypto
