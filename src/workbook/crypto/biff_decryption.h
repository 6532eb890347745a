#pragma once

#include "workbook/crypto/crypto_support.h"

#include <QByteArray>
#include <memory>
#include <optional>

namespace duolex::crypto {

// Where a workbook stream of Excel 5 or later says it is encrypted: its
// FILEPASS record, among the globals before their EOF.
struct BiffFilePass {
    std::size_t offset = 0; // of the record's header
    std::string_view data;
};
std::optional<BiffFilePass> findFilePass(const QByteArray& stream);

// The encryption a FILEPASS record describes: XOR obfuscation (Excel 5 to
// 2003), RC4 (Excel 97 and 2000) or RC4 CryptoAPI (Excel 2002 and 2003).
class BiffDecryption {
public:
    // Throws Failure when the record is damaged or names an unknown scheme.
    // `biff8`: the stream is Excel 97 or later's, whose FILEPASS starts
    // with the kind of encryption; Excel 5's holds XOR obfuscation only.
    BiffDecryption(const BiffFilePass& filePass, bool biff8);
    ~BiffDecryption();
    BiffDecryption(const BiffDecryption&) = delete;
    BiffDecryption& operator=(const BiffDecryption&) = delete;

    // Whether `password` opens the stream; when it does, it is kept (as key
    // material) for decryptStream.
    bool tryPassword(const QString& password);

    // The stream decrypted: every record after FILEPASS, except those the
    // format leaves readable, with the offsets and record headers as they
    // were. Needs a password that tryPassword accepted.
    QByteArray decryptStream(const QByteArray& stream) const;

    QString description() const;

    struct Scheme;

private:
    std::unique_ptr<Scheme> scheme_;
    std::size_t filePassEnd_ = 0;
};

} // namespace duolex::crypto
