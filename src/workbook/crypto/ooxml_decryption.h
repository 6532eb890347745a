#pragma once

#include "workbook/crypto/crypto_support.h"

#include <QByteArray>
#include <memory>
#include <optional>

namespace duolex::crypto {

// Spin counts beyond any Office writes (its default is 100,000) are refused
// rather than computed for minutes.
inline constexpr std::uint32_t kMaxSpinCount = 10'000'000;

// An Office Open XML package encrypted into a compound document: its
// EncryptionInfo stream (standard encryption, AES with SHA-1, or agile
// encryption with the cipher and hash its XML names) and the key that
// decrypts its EncryptedPackage stream.
class OoxmlDecryption {
public:
    // Reads the header; throws Failure when it is damaged, lies about its
    // sizes or names a cipher, hash or scheme that cannot be used.
    explicit OoxmlDecryption(const QByteArray& encryptionInfo);
    ~OoxmlDecryption();
    OoxmlDecryption(const OoxmlDecryption&) = delete;
    OoxmlDecryption& operator=(const OoxmlDecryption&) = delete;

    // The key that decrypts the package, or nothing when `password` is wrong.
    std::optional<SecretBytes> keyFor(const QString& password) const;

    // The package decrypted (a zip), from the EncryptedPackage stream. Throws
    // Failure when its size field lies or its integrity check fails.
    SecretBytes decryptPackage(const SecretBytes& key, const QByteArray& encryptedPackage) const;

    // What the header says, for messages and tests ("agile AES-256-CBC SHA512").
    QString description() const;
    // How many times a password is hashed to try it.
    std::uint32_t spinCount() const;

    struct Scheme;

private:
    std::unique_ptr<Scheme> scheme_;
};

} // namespace duolex::crypto
