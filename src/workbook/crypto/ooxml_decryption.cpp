/*
 * Reads the encryption header of an encrypted Office Open XML file and uses it to turn a password
 * into a key and then decrypt the encrypted package. The OoxmlDecryption constructor reads the
 * header's version and builds one of two Scheme subclasses. StandardScheme parses a fixed binary
 * header. AgileScheme parses an XML header through AgileHeaderHandler and checks the cipher and
 * hash it names against OpenSSL. The public methods forward to that scheme, so keyFor must run
 * first: it yields an empty optional for a wrong password, and the key it yields is what
 * decryptPackage takes. Damaged or unsupported headers throw Failure.
 */
#include "workbook/crypto/ooxml_decryption.h"

#include "common/failure.h"
#include "workbook/byte_source.h"
#include "workbook/xml_parser.h"

#include <charconv>
#include <cstring>

namespace duolex::crypto {
namespace {

// The namespace that keyData, dataIntegrity and keyEncryptor are matched in by AgileHeaderHandler.
constexpr std::string_view kEncryptionNs = "http://schemas.microsoft.com/office/2006/encryption";
constexpr std::string_view kPasswordNs = "http://schemas.microsoft.com/office/2006/keyEncryptor/password";
// Compared with a keyEncryptor's uri attribute to tell a password encryptor from any other kind.
constexpr std::string_view kPasswordUri = "http://schemas.microsoft.com/office/2006/keyEncryptor/password";

// The block keys of agile encryption, one for each value it derives.
constexpr std::uint8_t kVerifierInputBlock[] = {0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79};
constexpr std::uint8_t kVerifierValueBlock[] = {0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e};
constexpr std::uint8_t kKeyValueBlock[] = {0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6};
constexpr std::uint8_t kHmacKeyBlock[] = {0x5f, 0xb2, 0xad, 0x01, 0x0c, 0xb9, 0xe1, 0xf6};
constexpr std::uint8_t kHmacValueBlock[] = {0xa0, 0x67, 0x7f, 0x02, 0xb2, 0x2c, 0x84, 0x33};

// Agile packages are encrypted in segments of this many plain bytes, each with its own IV.
constexpr std::size_t kSegmentSize = 4096;
// Standard encryption hashes the password this many times, always.
constexpr std::uint32_t kStandardSpinCount = 50'000;

// Lets the fixed 8-byte block keys be passed where the hashing helpers take a string_view.
std::string_view view(const std::uint8_t* bytes, std::size_t size)
{
    return {reinterpret_cast<const char*>(bytes), size};
}

// Reads four bytes as a little-endian unsigned value, casting each through uint8_t so a negative
// char cannot spread sign bits; bytes 01 02 03 04 give 0x04030201.
std::uint32_t le32(const char* bytes)
{
    return std::uint32_t(std::uint8_t(bytes[0])) | std::uint32_t(std::uint8_t(bytes[1])) << 8
         | std::uint32_t(std::uint8_t(bytes[2])) << 16 | std::uint32_t(std::uint8_t(bytes[3])) << 24;
}

// Every structural problem in the header goes through here, so all such messages share one prefix.
[[noreturn]] void damaged(const QString& what)
{
    throw Failure(QStringLiteral("its encryption header is damaged: %1").arg(what));
}

// A cipher as the agile header names it, with what OpenSSL calls it.
struct CipherChoice {
    QString name; // as the header has it, for messages
    const char* openssl = nullptr;
    std::size_t keyBytes = 0;
    std::size_t blockSize = 0;
    // When this is false, each length passed to the cipher must be a whole number of blocks.
    bool feedback = false; // 8-bit cipher feedback: any length, no padding
};

// Maps the header's cipher name, chaining mode, key size and block size to an OpenSSL cipher name,
// rejecting sizes that do not fit the cipher. Most branches also take the key size with or without
// parity bits, for example 56 or 64 for DES, and then fix keyBytes to the stored length.
CipherChoice agileCipher(const std::string& algorithm, const std::string& chaining, std::uint32_t keyBits,
                         std::uint32_t blockSize)
{
    CipherChoice choice;
    choice.name = QString::fromStdString(algorithm).left(40);
    // This bound runs before the cipher is known, so a zero key, a size that is not whole bytes,
    // or a huge size is caught for any algorithm.
    if (keyBits == 0 || keyBits % 8 != 0 || keyBits > 512)
        damaged(QStringLiteral("a key of %1 bits").arg(keyBits));
    choice.keyBytes = keyBits / 8;
    // Exactly one of cbc and cfb must hold. The pick lambda then chooses the matching OpenSSL
    // name, which is null when OpenSSL has no 8-bit feedback form of that cipher.
    const bool cbc = chaining == "ChainingModeCBC";
    const bool cfb = chaining == "ChainingModeCFB";
    if (!cbc && !cfb)
        throw Failure(QStringLiteral("it is encrypted in the chaining mode \"%1\", which the format does not define")
                          .arg(QString::fromStdString(chaining).left(40)));
    // Cipher feedback is the 8-bit kind; OpenSSL has it for AES, DES and
    // three-key triple DES only.
    const auto pick = [&](const char* cbcName, const char* cfbName, std::size_t block) {
        choice.openssl = cbc ? cbcName : cfbName;
        choice.blockSize = block;
        choice.feedback = cfb;
    };
    if (algorithm == "AES") {
        if (keyBits != 128 && keyBits != 192 && keyBits != 256)
            damaged(QStringLiteral("AES with a key of %1 bits").arg(keyBits));
        // AES is the only cipher here whose block size is 16; all the others use 8-byte blocks.
        pick(keyBits == 128 ? "AES-128-CBC" : keyBits == 192 ? "AES-192-CBC" : "AES-256-CBC",
             keyBits == 128 ? "AES-128-CFB8" : keyBits == 192 ? "AES-192-CFB8" : "AES-256-CFB8", 16);
    } else if (algorithm == "RC2") {
        if (keyBits < 40 || keyBits > 128)
            damaged(QStringLiteral("RC2 with a key of %1 bits").arg(keyBits));
        // RC2 has no feedback name, so RC2 in feedback mode reaches the null check below and is
        // refused there.
        pick("RC2-CBC", nullptr, 8);
    } else if (algorithm == "DES") {
        if (keyBits != 64 && keyBits != 56)
            damaged(QStringLiteral("DES with a key of %1 bits").arg(keyBits));
        choice.keyBytes = 8;
        pick("DES-CBC", "DES-CFB8", 8);
    } else if (algorithm == "DESX") {
        if (keyBits != 192 && keyBits != 184)
            damaged(QStringLiteral("DESX with a key of %1 bits").arg(keyBits));
        choice.keyBytes = 24;
        pick("DESX-CBC", nullptr, 8);
    } else if (algorithm == "3DES") {
        if (keyBits != 192 && keyBits != 168)
            damaged(QStringLiteral("triple DES with a key of %1 bits").arg(keyBits));
        choice.keyBytes = 24;
        pick("DES-EDE3-CBC", "DES-EDE3-CFB8", 8);
    } else if (algorithm == "3DES_112") {
        if (keyBits != 128 && keyBits != 112)
            damaged(QStringLiteral("two-key triple DES with a key of %1 bits").arg(keyBits));
        choice.keyBytes = 16;
        pick("DES-EDE-CBC", nullptr, 8);
    } else {
        throw Failure(QStringLiteral("it is encrypted with the cipher \"%1\", which Duolex cannot decrypt")
                          .arg(choice.name));
    }
    // Only a feedback mode of RC2, DESX or two-key triple DES leaves openssl null at this point,
    // because every CBC name is set.
    if (!choice.openssl)
        throw Failure(QStringLiteral("it is encrypted with %1 in cipher feedback mode, which OpenSSL does not provide")
                          .arg(choice.name));
    // The header's block size must match the chosen cipher exactly; for example, AES with
    // blockSize 8 is treated as damage.
    if (blockSize != choice.blockSize)
        damaged(QStringLiteral("%1 with blocks of %2 bytes").arg(choice.name).arg(blockSize));
    return choice;
}

// A hash as the agile header names it, with OpenSSL's name.
const char* agileHash(const std::string& algorithm)
{
    // Pairs each hash name the header may give with OpenSSL's spelling; they differ only for the
    // RIPEMD entries, which drop the hyphen.
    static const std::pair<const char*, const char*> kHashes[] = {
        {"SHA1", "SHA1"},     {"SHA256", "SHA256"},         {"SHA384", "SHA384"},
        {"SHA512", "SHA512"}, {"MD5", "MD5"},               {"MD4", "MD4"},
        {"MD2", "MD2"},       {"RIPEMD-160", "RIPEMD160"}, {"RIPEMD-128", "RIPEMD128"},
        {"WHIRLPOOL", "WHIRLPOOL"},
    };
    for (const auto& [name, openssl] : kHashes)
        if (algorithm == name)
            return openssl;
    throw Failure(QStringLiteral("it is encrypted with the hash \"%1\", which the format does not define")
                      .arg(QString::fromStdString(algorithm).left(40)));
}

// The attributes a keyData or p:encryptedKey element has in common.
struct AgileParameters {
    CipherChoice cipher;
    const char* hash = nullptr;
    std::size_t hashSize = 0;
    SecretBytes salt;
};

// Reads an unprefixed attribute as a 32-bit unsigned number, throwing when it is absent or
// malformed.
std::uint32_t number(const XmlAttributes& attributes, std::string_view name, const char* element)
{
    const char* text = attributes.get("", name);
    if (!text)
        damaged(QStringLiteral("its %1 has no %2").arg(QLatin1String(element), QLatin1String(name.data(), qsizetype(name.size()))));
    // The value is parsed into 64 bits so that a value above 32 bits is caught by the check below
    // instead of being cut. from_chars into an unsigned type also rejects a sign.
    std::uint64_t value = 0;
    const char* end = text + std::strlen(text);
    const auto [rest, error] = std::from_chars(text, end, value);
    // rest must reach the end, so trailing text such as "16 " or "16x" is damage, not 16.
    if (error != std::errc() || rest != end || value > 0xFFFFFFFFu)
        damaged(QStringLiteral("its %1 gives %2 as \"%3\"")
                    .arg(QLatin1String(element), QLatin1String(name.data(), qsizetype(name.size())),
                         quotedText(QString::fromUtf8(text), 40)));
    return std::uint32_t(value);
}

// An attribute that decodes to no bytes counts as missing, so later code never sees an empty salt
// or empty encrypted value.
SecretBytes base64(const XmlAttributes& attributes, std::string_view name, const char* element)
{
    const char* text = attributes.get("", name);
    SecretBytes bytes;
    if (!text || !decodeBase64(text, bytes) || bytes.empty())
        damaged(QStringLiteral("its %1 has no readable %2")
                    .arg(QLatin1String(element), QLatin1String(name.data(), qsizetype(name.size()))));
    return bytes;
}

// A missing attribute gives an empty string, which the hash and cipher lookups then reject by
// name.
std::string text(const XmlAttributes& attributes, std::string_view name)
{
    const char* value = attributes.get("", name);
    return value ? std::string(value) : std::string();
}

// Reads and checks the attributes shared by keyData and the password encryptedKey. The hash name
// is checked first, then the cipher, then the salt, whose decoded length must equal saltSize.
// Finally hashSize must equal the real digest length, and the hash and cipher must be available in
// OpenSSL, so keyFor and decryptPackage can rely on every size.
AgileParameters agileParameters(const XmlAttributes& attributes, const char* element)
{
    AgileParameters parameters;
    parameters.hash = agileHash(text(attributes, "hashAlgorithm"));
    parameters.cipher = agileCipher(text(attributes, "cipherAlgorithm"), text(attributes, "cipherChaining"),
                                    number(attributes, "keyBits", element), number(attributes, "blockSize", element));
    parameters.salt = base64(attributes, "saltValue", element);
    const std::uint32_t saltSize = number(attributes, "saltSize", element);
    if (saltSize != parameters.salt.size())
        damaged(QStringLiteral("its %1 gives a salt of %2 bytes but holds %3")
                    .arg(QLatin1String(element))
                    .arg(saltSize)
                    .arg(parameters.salt.size()));
    parameters.hashSize = number(attributes, "hashSize", element);
    if (!digestAvailable(parameters.hash))
        digest(parameters.hash, {}); // throws, naming the hash
    // For example, SHA1 with hashSize 32 is damage, because SHA-1 digests have 20 bytes.
    if (parameters.hashSize != digestSize(parameters.hash))
        damaged(QStringLiteral("its %1 gives %2-byte hashes for %3, whose hashes have %4")
                    .arg(QLatin1String(element))
                    .arg(parameters.hashSize)
                    .arg(QLatin1String(parameters.hash))
                    .arg(digestSize(parameters.hash)));
    if (!cipherAvailable(parameters.cipher.openssl))
        decrypt(parameters.cipher.openssl, SecretBytes(), SecretBytes(), {}); // throws, naming the cipher
    return parameters;
}

// Cut or filled with 0x36 to `size` bytes, as agile encryption fits hashes
// to keys and salts to initialization vectors.
SecretBytes fitted(SecretBytes bytes, std::size_t size)
{
    // resize cuts the value or pads it with 0x36: a 20-byte SHA-1 digest fitted to a 32-byte
    // AES-256 key gains 12 bytes of 0x36, and a 64-byte SHA-512 digest fitted to it loses 32
    // bytes.
    bytes.resize(size, 0x36);
    return bytes;
}

// The IV for a value under keyData is the hash of keyData's salt followed by a block key or a
// segment number, fitted to the cipher's block size.
SecretBytes blockIv(const AgileParameters& parameters, std::string_view block)
{
    return fitted(digest(parameters.hash, parameters.salt.view(), block), parameters.cipher.blockSize);
}

// Collects what the agile header's XML holds as the parser walks it. The has flags tell the
// AgileScheme constructor which parts were found. A later keyData element replaces an earlier one.
class AgileHeaderHandler final : public XmlHandler {
public:
    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        if (name.is(kEncryptionNs, "keyData")) {
            keyData = agileParameters(attributes, "keyData");
            hasKeyData = true;
        } else if (name.is(kEncryptionNs, "dataIntegrity")) {
            hmacKey = base64(attributes, "encryptedHmacKey", "dataIntegrity");
            hmacValue = base64(attributes, "encryptedHmacValue", "dataIntegrity");
            hasIntegrity = true;
        } else if (name.is(kEncryptionNs, "keyEncryptor")) {
            // Set again at each keyEncryptor element, so an encryptedKey is taken only when its
            // own encryptor uses a password.
            passwordEncryptor = text(attributes, "uri") == kPasswordUri;
        } else if (name.is(kPasswordNs, "encryptedKey") && passwordEncryptor && !hasPasswordKey) {
            passwordKey = agileParameters(attributes, "password key");
            // The spin count is how many times iteratedHash rehashes the password, so it bounds
            // how long each password try takes; the check below caps it before any hashing is
            // done.
            spinCount = number(attributes, "spinCount", "password key");
            if (spinCount > kMaxSpinCount)
                throw Failure(QStringLiteral("its encryption header asks for the password to be hashed %L1 times, "
                                             "far more than Office ever does (at most %L2 are done)")
                                  .arg(spinCount)
                                  .arg(kMaxSpinCount));
            verifierInput = base64(attributes, "encryptedVerifierHashInput", "password key");
            verifierValue = base64(attributes, "encryptedVerifierHashValue", "password key");
            keyValue = base64(attributes, "encryptedKeyValue", "password key");
            hasPasswordKey = true;
        }
    }
    void endElement(const XmlName&) override {}

    AgileParameters keyData;
    AgileParameters passwordKey;
    std::uint32_t spinCount = 0;
    SecretBytes hmacKey, hmacValue, verifierInput, verifierValue, keyValue;
    bool hasKeyData = false;
    bool hasIntegrity = false;
    bool hasPasswordKey = false;

private:
    // Remembers whether the keyEncryptor most recently opened is the password kind, for the
    // encryptedKey elements inside it.
    bool passwordEncryptor = false;
};

} // namespace

// The interface that StandardScheme and AgileScheme implement and that OoxmlDecryption forwards
// to. keyFor returns no key for a wrong password, and decryptPackage takes the key from keyFor
// together with the package after its 8-byte size.
struct OoxmlDecryption::Scheme {
    virtual ~Scheme() = default;
    virtual std::optional<SecretBytes> keyFor(const QString& password) const = 0;
    virtual SecretBytes decryptPackage(const SecretBytes& key, std::string_view stream, std::uint64_t size) const = 0;
    virtual QString description() const = 0;
    virtual std::uint32_t spinCount() const = 0;
};

namespace {

// ECMA-376 standard encryption: AES in ECB mode, the key from 50,000 rounds
// of SHA-1.
class StandardScheme final : public OoxmlDecryption::Scheme {
public:
    // Parses the binary header. Offsets 0 to 7 hold the version and flags, offset 8 holds the size
    // of the header that starts at offset 12, and the verifier follows that header.
    explicit StandardScheme(const QByteArray& info)
    {
        if (info.size() < 12)
            damaged(QStringLiteral("it ends after %1 bytes").arg(info.size()));
        const std::uint32_t headerSize = le32(info.constData() + 8);
        // The header must hold at least the 32 bytes read below and fit in what follows the first
        // 12 bytes. Because info has at least 12 bytes here, the subtraction cannot wrap.
        if (headerSize < 32 || headerSize > std::uint32_t(info.size()) - 12)
            damaged(QStringLiteral("its header claims %1 bytes").arg(headerSize));
        const char* header = info.constData() + 12;
        const std::uint32_t flags = le32(header);
        const std::uint32_t algorithm = le32(header + 8);
        const std::uint32_t hashAlgorithm = le32(header + 12);
        std::uint32_t keyBits = le32(header + 16);
        if (flags & 0x10) // fExternal: the key comes from elsewhere
            throw Failure(QStringLiteral("it is encrypted with an external key, not a password"));
        std::uint32_t expectedBits = 0;
        switch (algorithm) {
        case 0x660E: expectedBits = 128; break;
        case 0x660F: expectedBits = 192; break;
        case 0x6610: expectedBits = 256; break;
        case 0:
            // With no algorithm id but the AES flag set, the key size decides, and a zero key size
            // means 128 bits.
            if (flags & 0x20) { // fAES without an algorithm: the key size tells
                expectedBits = keyBits == 0 ? 128 : keyBits;
                break;
            }
            [[fallthrough]];
        default:
            throw Failure(QStringLiteral("its standard encryption names the cipher 0x%1, not AES, which the format "
                                         "requires")
                              .arg(algorithm, 4, 16, QLatin1Char('0')));
        }
        // A zero key size falls back to the size the algorithm id implies, so 0x660F with keyBits
        // 0 becomes 192.
        if (keyBits == 0)
            keyBits = expectedBits;
        if (keyBits != expectedBits || (keyBits != 128 && keyBits != 192 && keyBits != 256))
            damaged(QStringLiteral("AES with a key of %1 bits").arg(keyBits));
        cipher_ = keyBits == 128 ? "AES-128-ECB" : keyBits == 192 ? "AES-192-ECB" : "AES-256-ECB";
        // Only a hash id of 0 or 0x8004 is accepted; anything else is refused, with its
        // hexadecimal value in the message.
        if (hashAlgorithm != 0 && hashAlgorithm != 0x8004)
            throw Failure(QStringLiteral("its standard encryption names the hash 0x%1, not SHA-1, which the format "
                                         "requires")
                              .arg(hashAlgorithm, 4, 16, QLatin1Char('0')));
        keyBytes_ = keyBits / 8;

        const char* verifier = header + headerSize;
        // What remains after the header is the verifier; its fields are read at fixed offsets 0,
        // 4, 20, 36 and 40.
        const std::size_t rest = std::size_t(info.size()) - 12 - headerSize;
        // Salt size, salt, verifier, hash size, and the 32-byte encrypted hash.
        if (rest < 4 + 16 + 16 + 4 + 32)
            damaged(QStringLiteral("its password verifier is cut short"));
        // Only a 16-byte salt and a 20-byte verifier hash are accepted, matching the fixed offsets
        // used here and the 20 bytes kept in keyFor.
        if (le32(verifier) != 16)
            damaged(QStringLiteral("a salt of %1 bytes").arg(le32(verifier)));
        salt_ = SecretBytes(verifier + 4, 16);
        encryptedVerifier_ = SecretBytes(verifier + 20, 16);
        if (le32(verifier + 36) != 20)
            damaged(QStringLiteral("a verifier hash of %1 bytes").arg(le32(verifier + 36)));
        encryptedVerifierHash_ = SecretBytes(verifier + 40, 32);
    }

    // Derives the key from the password, then proves it by decrypting the verifier and its hash
    // and comparing SHA-1 of the verifier with that hash. A mismatch means a wrong password and
    // gives an empty optional.
    std::optional<SecretBytes> keyFor(const QString& password) const override
    {
        const SecretBytes hashed = iteratedHash("SHA1", salt_.view(), utf16Le(password), kStandardSpinCount);
        SecretBytes block0;
        block0.appendLe32(0);
        // The derived key for block 0 is SHA-1 of the iterated hash followed by a little-endian
        // zero.
        const SecretBytes final = digest("SHA1", hashed.view(), block0.view());
        // The key is taken from two hashes of the final hash XORed into
        // 64-byte buffers of 0x36 and 0x5C.
        SecretBytes key;
        // The two 20-byte SHA-1 results are joined into 40 bytes. For final[i] beyond 20 bytes the
        // XOR uses 0, so the rest of each 64-byte buffer stays the plain fill byte.
        for (const std::uint8_t fill : {std::uint8_t(0x36), std::uint8_t(0x5C)}) {
            SecretBytes buffer(64);
            for (std::size_t i = 0; i < 64; ++i)
                buffer[i] = std::uint8_t(fill ^ (i < final.size() ? final[i] : 0));
            key.append(digest("SHA1", buffer.view()));
        }
        // Keeps the first 16, 24 or 32 of the 40 bytes, as the key size requires.
        key.resize(keyBytes_);
        // An empty IV is passed because ECB uses none.
        const SecretBytes verifier = decrypt(cipher_, key, SecretBytes(), encryptedVerifier_.view());
        SecretBytes verifierHash = decrypt(cipher_, key, SecretBytes(), encryptedVerifierHash_.view());
        // The encrypted verifier hash is 32 bytes because ECB needs whole blocks; only its first
        // 20 bytes are the SHA-1 value compared.
        verifierHash.resize(20);
        if (!sameBytes(digest("SHA1", verifier.view()), verifierHash))
            return std::nullopt;
        return key;
    }

    // stream still begins with the 8-byte size, which is skipped here. The rest is cut to whole
    // 16-byte blocks, checked against size, and cut again to the blocks that size needs. For
    // example, size 1000 with 1012 bytes after the prefix keeps 1008 bytes, then (1000 + 15) / 16
    // * 16 = 1008, and after decryption the result is cut back to 1000.
    SecretBytes decryptPackage(const SecretBytes& key, std::string_view stream, std::uint64_t size) const override
    {
        // Writers pad the last block; some leave a few bytes more.
        stream = stream.substr(8);
        // Dropping a partial trailing block keeps ECB fed whole blocks, even when a writer leaves
        // stray bytes after the last one.
        stream = stream.substr(0, stream.size() - stream.size() % 16);
        if (size > stream.size())
            throw Failure(QStringLiteral("its encrypted package claims %L1 bytes but holds only %L2")
                              .arg(size)
                              .arg(stream.size()));
        stream = stream.substr(0, (size + 15) / 16 * 16);
        // The padding left in the last block is removed by the resize after decryption.
        SecretBytes package = decrypt(cipher_, key, SecretBytes(), stream);
        package.resize(size);
        return package;
    }

    QString description() const override { return QStringLiteral("standard %1").arg(QLatin1String(cipher_)); }
    std::uint32_t spinCount() const override { return kStandardSpinCount; }

private:
    const char* cipher_ = nullptr;
    std::size_t keyBytes_ = 0;
    SecretBytes salt_, encryptedVerifier_, encryptedVerifierHash_;
};

// Agile encryption: the header's XML names the cipher, hash and spin count;
// the password decrypts a key, which decrypts the package in 4096-byte
// segments, and an HMAC of the encrypted package shows it is whole.
class AgileScheme final : public OoxmlDecryption::Scheme {
public:
    // The XML header follows the 8 bytes of version and flags. parseXml feeds it to header_, which
    // keeps the values this scheme needs for every later call.
    explicit AgileScheme(const QByteArray& info)
    {
        BufferSource source(std::string_view(info.constData() + 8, std::size_t(info.size()) - 8));
        parseXml(source, header_, QStringLiteral("EncryptionInfo"));
        if (!header_.hasKeyData)
            damaged(QStringLiteral("it has no keyData"));
        if (!header_.hasPasswordKey)
            throw Failure(QStringLiteral("it is encrypted for a certificate, not with a password"));
    }

    // Derives keys from the password hash and the block keys, uses them to decrypt the verifier
    // input and its hash value, and compares the hash of the input with that value. Only when they
    // match does it decrypt the package key, so a wrong password never decrypts a key.
    std::optional<SecretBytes> keyFor(const QString& password) const override
    {
        const AgileParameters& encryptor = header_.passwordKey;
        const SecretBytes hashed = iteratedHash(encryptor.hash, encryptor.salt.view(), utf16Le(password),
                                                header_.spinCount);
        // The IV for all three values under the password key is that encryptor's salt, fitted to
        // its block size.
        const SecretBytes iv = fitted(encryptor.salt, encryptor.cipher.blockSize);
        // Each key is the hash of the iterated password hash followed by one 8-byte block key,
        // fitted to the encryptor's key length.
        const auto derive = [&](const std::uint8_t* block) {
            return fitted(digest(encryptor.hash, hashed.view(), view(block, 8)), encryptor.cipher.keyBytes);
        };
        SecretBytes input = decrypt(encryptor.cipher.openssl, derive(kVerifierInputBlock), iv,
                                    header_.verifierInput.view());
        SecretBytes value = decrypt(encryptor.cipher.openssl, derive(kVerifierValueBlock), iv,
                                    header_.verifierValue.view());
        // Decrypted values that are too short mean a wrong password rather than damage, because
        // the output of the wrong key has no fixed length.
        if (input.size() < encryptor.salt.size() || value.size() < encryptor.hashSize)
            return std::nullopt;
        input.resize(encryptor.salt.size());
        value.resize(encryptor.hashSize);
        if (!sameBytes(digest(encryptor.hash, input.view()), value))
            return std::nullopt;
        // The decrypted key may carry padding; it is cut to keyData's key length, which may differ
        // from the password encryptor's.
        SecretBytes key = decrypt(encryptor.cipher.openssl, derive(kKeyValueBlock), iv, header_.keyValue.view());
        if (key.size() < header_.keyData.cipher.keyBytes)
            damaged(QStringLiteral("its encrypted key is shorter than the key"));
        key.resize(header_.keyData.cipher.keyBytes);
        return key;
    }

    // Checks the HMAC first, when the header has one, so a package that fails it is never
    // decrypted. It then decrypts each 4096-byte segment with its own IV and copies only the bytes
    // that size asks for into the result.
    SecretBytes decryptPackage(const SecretBytes& key, std::string_view stream, std::uint64_t size) const override
    {
        const AgileParameters& data = header_.keyData;
        const std::size_t block = data.cipher.blockSize;
        // The first 8 bytes are the plain size. The HMAC is taken over the whole stream, size
        // included, while decryption starts after it.
        const std::string_view encrypted = stream.substr(8);
        if (size > encrypted.size())
            throw Failure(QStringLiteral("its encrypted package claims %L1 bytes but holds only %L2")
                              .arg(size)
                              .arg(encrypted.size()));
        if (header_.hasIntegrity)
            checkIntegrity(key, stream);
        SecretBytes package(size);
        // For example, size 5000 gives segment 0 with 4096 bytes at offset 0, and segment 1 with
        // 904 bytes at offset 4096.
        for (std::uint64_t offset = 0, segment = 0; offset < size; offset += kSegmentSize, ++segment) {
            // With 16-byte blocks, segment 1's 904 wanted bytes become 912 padded ones, unless
            // fewer than that remain in the stream.
            const std::size_t wanted = std::size_t(std::min<std::uint64_t>(kSegmentSize, size - offset));
            // Each segment is padded to whole blocks.
            const std::size_t padded = std::min<std::size_t>((wanted + block - 1) / block * block,
                                                             encrypted.size() - std::size_t(offset));
            // Feedback mode can take a short last segment; CBC must still get whole blocks, and no
            // segment may hold fewer bytes than it yields.
            if (padded < wanted || (padded % block != 0 && !data.cipher.feedback))
                throw Failure(QStringLiteral("its encrypted package is cut short"));
            SecretBytes index;
            index.appendLe32(std::uint32_t(segment));
            // The segment number as a little-endian 32-bit value is hashed with keyData's salt to
            // give this segment's IV.
            const SecretBytes iv = blockIv(data, index.view());
            // A fresh decryption per segment restarts the chaining at each segment's own IV.
            Decryption decryption(data.cipher.openssl, key, iv.data(), iv.size());
            SecretBytes plain(padded);
            // Only update is called, with no final step, so block padding is never checked and the
            // surplus bytes are discarded by the copy below.
            decryption.update(reinterpret_cast<const std::uint8_t*>(encrypted.data() + offset), plain.data(), padded);
            std::memcpy(package.data() + offset, plain.data(), wanted);
        }
        return package;
    }

    QString description() const override
    {
        return QStringLiteral("agile %1 %2")
            .arg(QLatin1String(header_.keyData.cipher.openssl), QLatin1String(header_.keyData.hash));
    }

    std::uint32_t spinCount() const override { return header_.spinCount; }

private:
    // Decrypts the HMAC key and the expected HMAC under the package key, each with an IV from its
    // own block key, and keeps hashSize bytes of each. It then compares them with an HMAC computed
    // over the whole encrypted stream.
    void checkIntegrity(const SecretBytes& key, std::string_view stream) const
    {
        const AgileParameters& data = header_.keyData;
        SecretBytes hmacKey = decrypt(data.cipher.openssl, key, blockIv(data, view(kHmacKeyBlock, 8)),
                                      header_.hmacKey.view());
        SecretBytes expected = decrypt(data.cipher.openssl, key, blockIv(data, view(kHmacValueBlock, 8)),
                                       header_.hmacValue.view());
        if (hmacKey.size() < data.hashSize || expected.size() < data.hashSize)
            damaged(QStringLiteral("its integrity check is cut short"));
        hmacKey.resize(data.hashSize);
        expected.resize(data.hashSize);
        // A mismatch here comes after the password was accepted, so it is reported as a damaged
        // file, not as a wrong password.
        if (!sameBytes(hmac(data.hash, hmacKey, stream), expected))
            throw Failure(QStringLiteral("the file is damaged: its encrypted package fails its integrity check"));
    }

    AgileHeaderHandler header_;
};

} // namespace

// Reads the little-endian 16-bit major and minor version at the start of the header: 4.4 is agile,
// 2.2, 3.2 and 4.2 are standard, and 3.3 and 4.3 are refused.
OoxmlDecryption::OoxmlDecryption(const QByteArray& info)
{
    if (info.size() < 8)
        damaged(QStringLiteral("it ends after %1 bytes").arg(info.size()));
    const std::uint16_t major = std::uint16_t(std::uint8_t(info[0]) | std::uint8_t(info[1]) << 8);
    const std::uint16_t minor = std::uint16_t(std::uint8_t(info[2]) | std::uint8_t(info[3]) << 8);
    if (major == 4 && minor == 4)
        scheme_ = std::make_unique<AgileScheme>(info);
    else if ((major == 2 || major == 3 || major == 4) && minor == 2)
        scheme_ = std::make_unique<StandardScheme>(info);
    else if ((major == 3 || major == 4) && minor == 3)
        throw Failure(QStringLiteral("it uses extensible encryption, whose cipher is a program of its own that "
                                     "Duolex cannot run"));
    else
        damaged(QStringLiteral("it is of an unknown version %1.%2").arg(major).arg(minor));
}

OoxmlDecryption::~OoxmlDecryption() = default;

// keyFor may be called repeatedly with different passwords; it changes no state here.
std::optional<SecretBytes> OoxmlDecryption::keyFor(const QString& password) const { return scheme_->keyFor(password); }

SecretBytes OoxmlDecryption::decryptPackage(const SecretBytes& key, const QByteArray& encryptedPackage) const
{
    if (encryptedPackage.size() < 8)
        throw Failure(QStringLiteral("its encrypted package is cut short"));
    // The package's first 8 bytes are a little-endian 64-bit plain size, read as two 32-bit
    // halves.
    const std::uint64_t size = std::uint64_t(le32(encryptedPackage.constData()))
                             | std::uint64_t(le32(encryptedPackage.constData() + 4)) << 32;
    // The whole package, size prefix included, is passed on, because each scheme removes the
    // prefix itself and the agile HMAC covers it.
    const std::string_view stream(encryptedPackage.constData(), std::size_t(encryptedPackage.size()));
    return scheme_->decryptPackage(key, stream, size);
}

QString OoxmlDecryption::description() const { return scheme_->description(); }

std::uint32_t OoxmlDecryption::spinCount() const { return scheme_->spinCount(); }

} // namespace duolex::crypto
