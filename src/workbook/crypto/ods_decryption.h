#pragma once

#include "workbook/crypto/crypto_support.h"

#include <QString>
#include <map>
#include <memory>
#include <string>

namespace duolex {

class ByteSource;
class ZipArchive;

namespace crypto {

// An OpenDocument package whose manifest encrypts some of its entries, as
// LibreOffice and OpenOffice write them: each entry deflated, then encrypted
// with Blowfish in cipher feedback mode (older) or AES-256 in CBC mode, with
// a key derived by PBKDF2 from a SHA-1 or SHA-256 hash of the password. A
// checksum of each entry's first kilobyte tells whether a password is right.
class OdsDecryption {
public:
    // Reads the manifest's encryption data; throws Failure when it is damaged
    // or names an algorithm that cannot be used.
    explicit OdsDecryption(const std::string& manifest);
    ~OdsDecryption();

    bool encrypted() const { return !entries_.empty(); }
    bool isEncrypted(const std::string& path) const { return entries_.count(path) != 0; }

    // Whether `password` opens the package (checked on `path`'s checksum);
    // when it does, it is kept (hashed) for open().
    bool tryPassword(const ZipArchive& archive, const std::string& path, const QString& password);

    // The entry decrypted and inflated, as a stream.
    std::unique_ptr<ByteSource> open(const ZipArchive& archive, const std::string& path) const;

    struct Entry;

private:
    SecretBytes keyFor(const Entry& entry) const;

    std::map<std::string, std::shared_ptr<Entry>> entries_;
    SecretBytes startKeySha1_, startKeySha256_;
};

} // namespace crypto
} // namespace duolex
