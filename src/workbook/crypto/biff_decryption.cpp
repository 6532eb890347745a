#include "workbook/crypto/biff_decryption.h"

#include "common/failure.h"

#include <array>
#include <cstring>

namespace duolex::crypto {
namespace {

constexpr std::uint16_t kBofId = 0x0809;
constexpr std::uint16_t kEofId = 0x000A;
constexpr std::uint16_t kFilePassId = 0x002F;
constexpr std::uint16_t kBoundSheetId = 0x0085;
constexpr std::size_t kRc4BlockSize = 1024;

std::uint16_t le16(const char* bytes)
{
    return std::uint16_t(std::uint8_t(bytes[0]) | std::uint8_t(bytes[1]) << 8);
}

std::uint32_t le32(const char* bytes)
{
    return std::uint32_t(le16(bytes)) | std::uint32_t(le16(bytes + 2)) << 16;
}

[[noreturn]] void damaged(const QString& what)
{
    throw Failure(QStringLiteral("its encryption record (FILEPASS) is damaged: %1").arg(what));
}

// Records the format leaves readable in an encrypted stream: the BOF records
// (so the substreams can be found), FILEPASS itself, and those that readers
// need before they have a password (INTERFACEHDR, shared-workbook locks and
// revision headers).
bool staysReadable(std::uint16_t id)
{
    switch (id) {
    case kBofId:
    case kFilePassId:
    case 0x00E1: // INTERFACEHDR
    case 0x0194: // USREXCL
    case 0x0195: // FILELOCK
    case 0x0196: // RRDINFO
    case 0x0138: // RRDHEAD
        return true;
    default:
        return false;
    }
}

// Walks the record headers, which are never encrypted, calling
// visit(id, dataOffset, size) for each record whose data lies in the stream.
template <typename Visit>
void forEachRecord(std::string_view stream, Visit&& visit)
{
    std::size_t position = 0;
    while (position + 4 <= stream.size()) {
        const std::uint16_t id = le16(stream.data() + position);
        const std::size_t size = le16(stream.data() + position + 2);
        if (position + 4 + size > stream.size())
            return;
        visit(id, position + 4, size);
        position += 4 + size;
    }
}

} // namespace

std::optional<BiffFilePass> findFilePass(const QByteArray& stream)
{
    std::optional<BiffFilePass> found;
    bool ended = false;
    forEachRecord(std::string_view(stream.constData(), std::size_t(stream.size())),
                  [&](std::uint16_t id, std::size_t offset, std::size_t size) {
                      if (ended || found)
                          return;
                      if (id == kFilePassId)
                          found = BiffFilePass{offset - 4, std::string_view(stream.constData() + offset, size)};
                      else if (id == kEofId)
                          ended = true;
                  });
    return found;
}

struct BiffDecryption::Scheme {
    virtual ~Scheme() = default;
    virtual bool tryPassword(const QString& password) = 0;
    // Decrypts `out` (a copy of the stream) in place, record data after
    // `from` only; the caller puts back what stays readable.
    virtual void decrypt(std::string_view stream, char* out, std::size_t from) const = 0;
    virtual QString description() const = 0;
};

namespace {

// XOR obfuscation, method 1: a 16-byte array made from the password, applied
// to each record's data at an index that follows the stream position.
class XorScheme final : public BiffDecryption::Scheme {
public:
    XorScheme(std::uint16_t key, std::uint16_t verifier) : key_(key), verifier_(verifier) {}

    bool tryPassword(const QString& password) override
    {
        // Excel takes one byte of each character, at most 15 of them.
        if (password.isEmpty() || password.size() > 15)
            return false;
        std::array<std::uint8_t, 15> bytes{};
        const std::size_t length = std::size_t(password.size());
        for (std::size_t i = 0; i < length; ++i) {
            const char16_t unit = password[qsizetype(i)].unicode();
            bytes[i] = std::uint8_t(unit & 0xFF) != 0 ? std::uint8_t(unit & 0xFF) : std::uint8_t(unit >> 8);
        }
        const bool right = passwordVerifier(bytes.data(), length) == verifier_ && xorKey(bytes.data(), length) == key_;
        if (right)
            array_ = xorArray(bytes.data(), length);
        std::memset(bytes.data(), 0, bytes.size());
        return right;
    }

    void decrypt(std::string_view stream, char* out, std::size_t from) const override
    {
        forEachRecord(stream, [&](std::uint16_t id, std::size_t offset, std::size_t size) {
            if (offset < from || staysReadable(id))
                return;
            for (std::size_t i = id == kBoundSheetId ? 4 : 0; i < size; ++i) {
                const std::size_t at = offset + i;
                const std::uint8_t value = std::uint8_t(std::uint8_t(stream[at]) ^ array_[(at + size) % 16]);
                out[at] = char(std::uint8_t(value >> 5 | value << 3));
            }
        });
    }

    QString description() const override { return QStringLiteral("XOR obfuscation"); }

private:
    static constexpr std::uint16_t kInitialCode[15] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                                       0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
    static constexpr std::uint8_t kPadArray[15] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                                   0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};
    static constexpr std::uint16_t kXorMatrix[105] = {
        0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF,
        0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40,
        0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A,
        0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0,
        0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10,
        0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
        0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC,
        0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};

    static std::uint16_t xorKey(const std::uint8_t* password, std::size_t length)
    {
        std::uint16_t key = kInitialCode[length - 1];
        int element = 0x68;
        for (std::size_t i = length; i-- > 0;) {
            std::uint8_t ch = password[i];
            for (int bit = 0; bit < 7; ++bit, --element) {
                if (ch & 0x40)
                    key ^= kXorMatrix[element];
                ch = std::uint8_t(ch << 1);
            }
        }
        return key;
    }

    static std::uint16_t passwordVerifier(const std::uint8_t* password, std::size_t length)
    {
        std::uint16_t verifier = 0;
        // The length first, then the characters, taken from the last.
        for (std::size_t i = length + 1; i-- > 0;) {
            const std::uint8_t byte = i == 0 ? std::uint8_t(length) : password[i - 1];
            const std::uint16_t high = (verifier & 0x4000) ? 1 : 0;
            verifier = std::uint16_t((high | ((verifier << 1) & 0x7FFF)) ^ byte);
        }
        return std::uint16_t(verifier ^ 0xCE4B);
    }

    static std::uint8_t xorRor(std::uint8_t one, std::uint8_t other)
    {
        const std::uint8_t value = one ^ other;
        return std::uint8_t(value >> 1 | value << 7);
    }

    static std::array<std::uint8_t, 16> xorArray(const std::uint8_t* password, std::size_t length)
    {
        const std::uint16_t key = xorKey(password, length);
        const std::uint8_t high = std::uint8_t(key >> 8);
        const std::uint8_t low = std::uint8_t(key & 0xFF);
        std::array<std::uint8_t, 16> array{};
        std::size_t index = length;
        if (index % 2 == 1) {
            array[index] = xorRor(kPadArray[0], high);
            --index;
            array[index] = xorRor(password[length - 1], low);
        }
        for (; index >= 2; index -= 2) { // index is even here
            array[index - 1] = xorRor(password[index - 1], high);
            array[index - 2] = xorRor(password[index - 2], low);
        }
        // The rest from the pad array, two at a time: with an even number
        // left the last pair ends at its first byte.
        index = 15;
        for (int pad = int(15 - length); pad > 0; pad -= 2, index -= 2) {
            array[index] = xorRor(kPadArray[pad], high);
            array[index - 1] = xorRor(kPadArray[pad - 1], low);
        }
        return array;
    }

    std::uint16_t key_;
    std::uint16_t verifier_;
    std::array<std::uint8_t, 16> array_{};
};

// RC4 over the whole stream, re-keyed for every 1024-byte block from a hash
// of the password and the block's number. The two kinds differ in how they
// hash: MD5 with the salt mixed in 16 times (Excel 97), or SHA-1 once with a
// key of 40 to 128 bits (CryptoAPI).
class Rc4Scheme final : public BiffDecryption::Scheme {
public:
    // Office's RC4 header (version 1.1): salt, verifier and its hash, 16 bytes each.
    explicit Rc4Scheme(std::string_view header) : cryptoApi_(false)
    {
        if (header.size() < 4 + 48)
            damaged(QStringLiteral("its RC4 header is cut short"));
        salt_ = SecretBytes(header.data() + 4, 16);
        verifier_ = SecretBytes(header.data() + 20, 16);
        verifierHash_ = SecretBytes(header.data() + 36, 16);
    }

    // The CryptoAPI header (version 2, 3 or 4 .2): flags, an encryption
    // header naming RC4 and SHA-1 with the key size, then the verifier.
    Rc4Scheme(std::string_view header, bool) : cryptoApi_(true)
    {
        if (header.size() < 12)
            damaged(QStringLiteral("its CryptoAPI header is cut short"));
        const std::uint32_t headerSize = le32(header.data() + 8);
        if (headerSize < 32 || headerSize > header.size() - 12)
            damaged(QStringLiteral("its CryptoAPI header claims %1 bytes").arg(headerSize));
        const char* fields = header.data() + 12;
        const std::uint32_t algorithm = le32(fields + 8);
        const std::uint32_t hashAlgorithm = le32(fields + 12);
        std::uint32_t keyBits = le32(fields + 16);
        if (algorithm != 0x6801 && algorithm != 0)
            throw Failure(QStringLiteral("its CryptoAPI encryption names the cipher 0x%1, not RC4")
                              .arg(algorithm, 4, 16, QLatin1Char('0')));
        if (hashAlgorithm != 0x8004 && hashAlgorithm != 0)
            throw Failure(QStringLiteral("its CryptoAPI encryption names the hash 0x%1, not SHA-1")
                              .arg(hashAlgorithm, 4, 16, QLatin1Char('0')));
        if (keyBits == 0)
            keyBits = 40;
        if (keyBits < 40 || keyBits > 128 || keyBits % 8 != 0)
            damaged(QStringLiteral("RC4 with a key of %1 bits").arg(keyBits));
        keyBytes_ = keyBits / 8;
        const std::string_view verifier = header.substr(12 + headerSize);
        if (verifier.size() < 4 + 16 + 16 + 4 + 20)
            damaged(QStringLiteral("its password verifier is cut short"));
        if (le32(verifier.data()) != 16)
            damaged(QStringLiteral("a salt of %1 bytes").arg(le32(verifier.data())));
        if (le32(verifier.data() + 36) != 20)
            damaged(QStringLiteral("a verifier hash of %1 bytes").arg(le32(verifier.data() + 36)));
        salt_ = SecretBytes(verifier.data() + 4, 16);
        verifier_ = SecretBytes(verifier.data() + 20, 16);
        verifierHash_ = SecretBytes(verifier.data() + 40, 20);
    }

    bool tryPassword(const QString& password) override
    {
        if (password.size() > 255)
            return false;
        SecretBytes base;
        if (cryptoApi_) {
            base = digest("SHA1", salt_.view(), utf16Le(password).view());
        } else {
            SecretBytes truncated = digest("MD5", utf16Le(password).view());
            truncated.resize(5);
            SecretBytes mixed;
            for (int i = 0; i < 16; ++i) {
                mixed.append(truncated);
                mixed.append(salt_);
            }
            base = digest("MD5", mixed.view());
            base.resize(5);
        }
        const SecretBytes key = blockKey(base, 0);
        SecretBytes both(verifier_);
        both.append(verifierHash_);
        Decryption rc4("RC4", key, nullptr, 0);
        rc4.update(both.data(), both.data(), both.size());
        SecretBytes verifier(both.data(), 16);
        SecretBytes hash(both.data() + 16, both.size() - 16);
        if (!sameBytes(digest(cryptoApi_ ? "SHA1" : "MD5", verifier.view()), hash))
            return false;
        base_ = std::move(base);
        return true;
    }

    void decrypt(std::string_view stream, char* out, std::size_t from) const override
    {
        // Whole blocks from the one that holds `from`: the bytes before it
        // are put back by the caller.
        for (std::size_t start = from / kRc4BlockSize * kRc4BlockSize; start < stream.size(); start += kRc4BlockSize) {
            const std::size_t size = std::min(kRc4BlockSize, stream.size() - start);
            Decryption rc4("RC4", blockKey(base_, std::uint32_t(start / kRc4BlockSize)), nullptr, 0);
            auto* bytes = reinterpret_cast<std::uint8_t*>(out + start);
            rc4.update(bytes, bytes, size);
        }
    }

    QString description() const override
    {
        return cryptoApi_ ? QStringLiteral("RC4 CryptoAPI, %1-bit key").arg(keyBytes_ * 8) : QStringLiteral("RC4");
    }

private:
    SecretBytes blockKey(const SecretBytes& base, std::uint32_t block) const
    {
        SecretBytes number;
        number.appendLe32(block);
        SecretBytes key = digest(cryptoApi_ ? "SHA1" : "MD5", base.view(), number.view());
        if (cryptoApi_) {
            key.resize(keyBytes_);
            // A 40-bit key is used as 128 bits with the rest zero.
            if (keyBytes_ == 5)
                key.resize(16, 0);
        }
        return key;
    }

    bool cryptoApi_;
    std::size_t keyBytes_ = 16;
    SecretBytes salt_, verifier_, verifierHash_, base_;
};

} // namespace

BiffDecryption::BiffDecryption(const BiffFilePass& filePass, bool biff8)
    : filePassEnd_(filePass.offset + 4 + filePass.data.size())
{
    const std::string_view data = filePass.data;
    if (!biff8) {
        if (data.size() < 4)
            damaged(QStringLiteral("it is cut short"));
        scheme_ = std::make_unique<XorScheme>(le16(data.data()), le16(data.data() + 2));
        return;
    }
    if (data.size() < 2)
        damaged(QStringLiteral("it is cut short"));
    const std::uint16_t type = le16(data.data());
    if (type == 0) {
        if (data.size() < 6)
            damaged(QStringLiteral("it is cut short"));
        scheme_ = std::make_unique<XorScheme>(le16(data.data() + 2), le16(data.data() + 4));
        return;
    }
    if (type != 1)
        damaged(QStringLiteral("it names the unknown encryption %1").arg(type));
    if (data.size() < 6)
        damaged(QStringLiteral("it is cut short"));
    const std::uint16_t major = le16(data.data() + 2);
    const std::uint16_t minor = le16(data.data() + 4);
    if (major == 1 && minor == 1)
        scheme_ = std::make_unique<Rc4Scheme>(data.substr(2));
    else if (major >= 2 && major <= 4 && minor == 2)
        scheme_ = std::make_unique<Rc4Scheme>(data.substr(2), true);
    else
        damaged(QStringLiteral("it names RC4 of the unknown version %1.%2").arg(major).arg(minor));
}

BiffDecryption::~BiffDecryption() = default;

bool BiffDecryption::tryPassword(const QString& password) { return scheme_->tryPassword(password); }

QByteArray BiffDecryption::decryptStream(const QByteArray& stream) const
{
    QByteArray out = stream;
    char* bytes = out.data();
    const std::string_view original(stream.constData(), std::size_t(stream.size()));
    scheme_->decrypt(original, bytes, filePassEnd_);
    // What stays readable is put back: everything up to FILEPASS's end, the
    // record headers, the records the format leaves readable, and the stream
    // position at the start of each BOUNDSHEET.
    std::memcpy(bytes, original.data(), std::min(filePassEnd_, original.size()));
    std::size_t end = 0;
    forEachRecord(original, [&](std::uint16_t id, std::size_t offset, std::size_t size) {
        std::memcpy(bytes + offset - 4, original.data() + offset - 4, 4);
        if (staysReadable(id))
            std::memcpy(bytes + offset, original.data() + offset, size);
        else if (id == kBoundSheetId)
            std::memcpy(bytes + offset, original.data() + offset, std::min<std::size_t>(size, 4));
        end = offset + size;
    });
    // Bytes after the last whole record are left as they were.
    if (end < original.size())
        std::memcpy(bytes + end, original.data() + end, original.size() - end);
    return out;
}

QString BiffDecryption::description() const { return scheme_->description(); }

} // namespace duolex::crypto
