/*
 * Wraps OpenSSL 3 for the decryption code: hashing, HMAC, Office-style iterated hashing,
 * PBKDF2-SHA1, a reusable cipher context (`Decryption`) and Base64 decoding, all working in
 * `SecretBytes`, which cleanses its buffer before it is dropped or replaced. Every OpenSSL fetch
 * first goes through `providers()`, so the legacy and default providers are loaded once before any
 * algorithm is looked up. Failures are thrown as `Failure` with a message written to follow a
 * phrase about the file ("it is encrypted with…", "its decryption failed…"). A missing algorithm
 * is reported by name, saying whether the legacy provider could be loaded at all.
 */
#include "workbook/crypto/crypto_support.h"

#include "common/failure.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace duolex::crypto {
namespace {

// On OpenSSL 3 the old ciphers and digests Office and OpenOffice use live in
// the legacy provider, which is not loaded by default; loading any provider
// by hand ends the automatic loading of the default one, so both are loaded.
struct Providers {
    // Null when that provider could not be loaded; the other functions still try to fetch
    // algorithms, and a fetch fails only for what no loaded provider supplies.
    OSSL_PROVIDER* legacy = nullptr;
    OSSL_PROVIDER* standard = nullptr;
};

// Loads both providers on the first call only, even with several threads calling at once
// (`std::call_once`). They stay loaded for the rest of the process.
const Providers& providers()
{
    static Providers loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        loaded.legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        loaded.standard = OSSL_PROVIDER_load(nullptr, "default");
    });
    return loaded;
}

// Picks the message for an algorithm that cannot be fetched: blames the legacy provider when it
// failed to load, otherwise says OpenSSL here lacks the algorithm.
QString unavailable(const char* kind, const char* name)
{
    if (!providers().legacy)
        return QStringLiteral("it is encrypted with the %1 %2, which needs OpenSSL's legacy provider, and that "
                              "provider cannot be loaded on this system")
            .arg(QLatin1String(kind), QLatin1String(name));
    return QStringLiteral("it is encrypted with the %1 %2, which OpenSSL on this system does not provide")
        .arg(QLatin1String(kind), QLatin1String(name));
}

struct MdDeleter {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct MdContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct CipherDeleter {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
using Md = std::unique_ptr<EVP_MD, MdDeleter>;
using MdContext = std::unique_ptr<EVP_MD_CTX, MdContextDeleter>;
using Cipher = std::unique_ptr<EVP_CIPHER, CipherDeleter>;

// Loads the providers before fetching so legacy digests such as MD4 can be found; throws rather
// than returning null.
Md fetchDigest(const char* name)
{
    providers();
    Md md(EVP_MD_fetch(nullptr, name, nullptr));
    if (!md)
        throw Failure(unavailable("hash", name));
    return md;
}

Cipher fetchCipher(const char* name)
{
    providers();
    Cipher cipher(EVP_CIPHER_fetch(nullptr, name, nullptr));
    if (!cipher)
        throw Failure(unavailable("cipher", name));
    return cipher;
}

[[noreturn]] void failed(const char* what)
{
    throw Failure(QStringLiteral("its decryption failed in OpenSSL (%1)").arg(QLatin1String(what)));
}

} // namespace

SecretBytes::SecretBytes(const void* data, std::size_t size)
    : bytes_(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size)
{
}

// Cleanses the old contents before they are replaced, since `std::vector` assignment could free or
// reuse that memory without clearing it.
SecretBytes& SecretBytes::operator=(const SecretBytes& other)
{
    if (this != &other) {
        wipe();
        bytes_ = other.bytes_;
    }
    return *this;
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept
{
    if (this != &other) {
        wipe();
        bytes_ = std::move(other.bytes_);
    }
    return *this;
}

SecretBytes::~SecretBytes() { wipe(); }

// Worked case: 10 bytes held, capacity 16, appending 10 makes 20 > 16, so a new vector reserves
// max(20, 32) = 32, takes the 10 bytes, the old buffer is wiped and the new one moved in; the
// insert below then fits without a reallocation.
void SecretBytes::append(const void* data, std::size_t size)
{
    // Growing would leave a copy behind in the old buffer: grow by hand.
    if (bytes_.size() + size > bytes_.capacity()) {
        std::vector<std::uint8_t> larger;
        larger.reserve(std::max(bytes_.size() + size, bytes_.capacity() * 2));
        larger.assign(bytes_.begin(), bytes_.end());
        wipe();
        bytes_ = std::move(larger);
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + size);
}

// Little-endian: 0x01020304 is appended as 04 03 02 01.
void SecretBytes::appendLe32(std::uint32_t value)
{
    const std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                   std::uint8_t(value >> 24)};
    append(bytes, 4);
}

// Shrinking cleanses the dropped tail before cutting it off; growing goes through `append`, so any
// reallocation wipes the old buffer too.
void SecretBytes::resize(std::size_t size, std::uint8_t fill)
{
    if (size <= bytes_.size()) {
        if (size < bytes_.size())
            OPENSSL_cleanse(bytes_.data() + size, bytes_.size() - size);
        bytes_.resize(size);
        return;
    }
    const std::size_t extra = size - bytes_.size();
    // Holds only copies of `fill`, never secret bytes, so it needs no wiping.
    std::vector<std::uint8_t> padding(extra, fill);
    append(padding.data(), extra);
}

// `clear()` keeps the capacity, so the same (now zeroed) buffer is reused by later appends.
void SecretBytes::wipe()
{
    if (!bytes_.empty())
        OPENSSL_cleanse(bytes_.data(), bytes_.size());
    bytes_.clear();
}

bool sameBytes(const SecretBytes& one, const SecretBytes& other)
{
    // The sizes are compared openly; only the contents go through the constant-time
    // `CRYPTO_memcmp`.
    return one.size() == other.size() && CRYPTO_memcmp(one.data(), other.data(), one.size()) == 0;
}

// One pair of bytes per UTF-16 code unit, low byte first, so a character outside the BMP gives two
// pairs; "A" becomes 41 00.
SecretBytes utf16Le(const QString& password)
{
    SecretBytes bytes(std::size_t(password.size()) * 2);
    for (qsizetype i = 0; i < password.size(); ++i) {
        const char16_t unit = password[i].unicode();
        bytes[std::size_t(i) * 2] = std::uint8_t(unit);
        bytes[std::size_t(i) * 2 + 1] = std::uint8_t(unit >> 8);
    }
    return bytes;
}

void wipe(QString& password)
{
    // Detaching first gives this string its own buffer, so the cleanse below cannot reach another
    // `QString` that shares the data.
    if (!password.isEmpty() && !password.isDetached())
        password.detach(); // the shared copy is someone else's to wipe
    if (!password.isEmpty())
        OPENSSL_cleanse(password.data(), std::size_t(password.size()) * sizeof(QChar));
    password.clear();
}

// Unlike `fetchDigest`, reports absence as false instead of throwing.
bool digestAvailable(const char* name)
{
    providers();
    Md md(EVP_MD_fetch(nullptr, name, nullptr));
    return bool(md);
}

bool cipherAvailable(const char* name)
{
    providers();
    Cipher cipher(EVP_CIPHER_fetch(nullptr, name, nullptr));
    return bool(cipher);
}

std::size_t digestSize(const char* name) { return std::size_t(EVP_MD_get_size(fetchDigest(name).get())); }

// `result` starts at the digest's full size and is cut to the count OpenSSL reports writing.
SecretBytes digest(const char* name, std::string_view first, std::string_view second)
{
    const Md md = fetchDigest(name);
    MdContext context(EVP_MD_CTX_new());
    SecretBytes result(std::size_t(EVP_MD_get_size(md.get())));
    unsigned int size = 0;
    if (!context || !EVP_DigestInit_ex2(context.get(), md.get(), nullptr)
        || !EVP_DigestUpdate(context.get(), first.data(), first.size())
        || !EVP_DigestUpdate(context.get(), second.data(), second.size())
        || !EVP_DigestFinal_ex(context.get(), result.data(), &size))
        failed("hash");
    result.resize(size);
    return result;
}

SecretBytes hmac(const char* digestName, const SecretBytes& key, std::string_view data)
{
    providers();
    // Sized for the largest digest OpenSSL knows, then cut to the MAC's real length.
    SecretBytes result(EVP_MAX_MD_SIZE);
    std::size_t size = 0;
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, digestName, nullptr, key.data(), key.size(),
                   reinterpret_cast<const unsigned char*>(data.data()), data.size(), result.data(), result.size(),
                   &size)) {
        fetchDigest(digestName); // says which digest is missing, if one is
        failed("HMAC");
    }
    result.resize(size);
    return result;
}

// Worked case with `spinCount` 2: H0 = H(salt + password); round 0 hashes 00 00 00 00 + H0 into
// H1; round 1 hashes 01 00 00 00 + H1 into H2, which is returned. A `spinCount` of 0 returns H0.
SecretBytes iteratedHash(const char* digestName, std::string_view salt, const SecretBytes& password,
                         std::uint32_t spinCount)
{
    const Md md = fetchDigest(digestName);
    MdContext context(EVP_MD_CTX_new());
    if (!context)
        failed("hash");
    const std::size_t size = std::size_t(EVP_MD_get_size(md.get()));
    // The iterator and the previous hash side by side, hashed in one piece.
    SecretBytes buffer(4 + size);
    unsigned int written = 0;
    if (!EVP_DigestInit_ex2(context.get(), md.get(), nullptr) || !EVP_DigestUpdate(context.get(), salt.data(), salt.size())
        || !EVP_DigestUpdate(context.get(), password.data(), password.size())
        || !EVP_DigestFinal_ex(context.get(), buffer.data() + 4, &written))
        failed("hash");
    for (std::uint32_t i = 0; i < spinCount; ++i) {
        buffer[0] = std::uint8_t(i);
        buffer[1] = std::uint8_t(i >> 8);
        buffer[2] = std::uint8_t(i >> 16);
        buffer[3] = std::uint8_t(i >> 24);
        if (!EVP_DigestInit_ex2(context.get(), md.get(), nullptr)
            || !EVP_DigestUpdate(context.get(), buffer.data(), buffer.size())
            || !EVP_DigestFinal_ex(context.get(), buffer.data() + 4, &written))
            failed("hash");
    }
    return SecretBytes(buffer.data() + 4, size);
}

SecretBytes pbkdf2Sha1(const SecretBytes& password, std::string_view salt, std::uint32_t iterations,
                       std::size_t keySize)
{
    providers();
    SecretBytes key(keySize);
    // The lengths and iteration count go to OpenSSL as `int`.
    if (!PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), int(password.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()), int(salt.size()), int(iterations),
                           EVP_sha1(), int(keySize), key.data()))
        failed("PBKDF2");
    return key;
}

// The order matters: the context gets the cipher with no key first so a variable key length (and
// RC2's effective bits) can be set, then the key and IV. Each failure path frees the context
// itself, since a constructor that throws never runs the destructor.
Decryption::Decryption(const char* cipherName, const SecretBytes& key, const std::uint8_t* iv, std::size_t ivSize)
{
    const Cipher cipher = fetchCipher(cipherName);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (!context)
        failed("cipher");
    context_ = context;
    const int expectedIv = EVP_CIPHER_get_iv_length(cipher.get());
    // Ciphers without an IV (RC4) ignore `iv`; an IV longer than the cipher's is accepted and only
    // its first bytes are used.
    if (expectedIv > 0 && (!iv || ivSize < std::size_t(expectedIv))) {
        EVP_CIPHER_CTX_free(context);
        throw Failure(QStringLiteral("its encryption header gives an initialization vector of %1 bytes where %2 "
                                     "needs %3")
                          .arg(ivSize)
                          .arg(QLatin1String(cipherName))
                          .arg(expectedIv));
    }
    bool ready = EVP_DecryptInit_ex2(context, cipher.get(), nullptr, nullptr, nullptr) == 1;
    const bool variable = (EVP_CIPHER_get_flags(cipher.get()) & EVP_CIPH_VARIABLE_LENGTH) != 0;
    if (ready && variable)
        ready = EVP_CIPHER_CTX_set_key_length(context, int(key.size())) == 1;
    // RC2's effective key bits follow the key: a 5-byte key gives 40 bits.
    if (ready && EVP_CIPHER_get_nid(cipher.get()) == NID_rc2_cbc)
        ready = EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_SET_RC2_KEY_BITS, int(key.size() * 8), nullptr) == 1;
    // A fixed-size cipher must get exactly its key length: a 16-byte key for AES-256-CBC is
    // refused as "128 bits where AES-256-CBC takes 256".
    if (ready && !variable && std::size_t(EVP_CIPHER_CTX_get_key_length(context)) != key.size()) {
        const int expected = EVP_CIPHER_CTX_get_key_length(context);
        EVP_CIPHER_CTX_free(context);
        throw Failure(QStringLiteral("its encryption header gives a key of %1 bits where %2 takes %3")
                          .arg(key.size() * 8)
                          .arg(QLatin1String(cipherName))
                          .arg(expected * 8));
    }
    if (ready)
        ready = EVP_DecryptInit_ex2(context, nullptr, key.data(), expectedIv > 0 ? iv : nullptr, nullptr) == 1
             && EVP_CIPHER_CTX_set_padding(context, 0) == 1;
    if (!ready) {
        EVP_CIPHER_CTX_free(context);
        failed("cipher");
    }
}

Decryption::~Decryption() { EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(context_)); }

// Every piece must come out whole: with padding off, a piece that is not a whole number of blocks
// writes fewer bytes and is reported as a cipher failure.
void Decryption::update(const std::uint8_t* in, std::uint8_t* out, std::size_t size)
{
    auto* context = static_cast<EVP_CIPHER_CTX*>(context_);
    // EVP takes int lengths: large inputs go in pieces.
    constexpr std::size_t kPiece = std::size_t(1) << 30;
    while (size > 0) {
        const std::size_t piece = std::min(size, kPiece);
        int written = 0;
        if (EVP_DecryptUpdate(context, out, &written, in, int(piece)) != 1 || std::size_t(written) != piece)
            failed("cipher");
        in += piece;
        out += piece;
        size -= piece;
    }
}

std::size_t Decryption::blockSize() const
{
    // 1 for stream ciphers such as RC4.
    return std::size_t(EVP_CIPHER_CTX_get_block_size(static_cast<EVP_CIPHER_CTX*>(context_)));
}

SecretBytes decrypt(const char* cipherName, const SecretBytes& key, const SecretBytes& iv, std::string_view data)
{
    Decryption decryption(cipherName, key, iv.data(), iv.size());
    const std::size_t block = decryption.blockSize();
    // Checked here so a bad length reads as a damaged header, not an OpenSSL failure: 40 bytes for
    // a 16-byte block cipher is refused.
    if (block > 1 && data.size() % block != 0)
        throw Failure(QStringLiteral("its encryption header holds %1 encrypted bytes, not a whole number of %2-byte "
                                     "blocks")
                          .arg(data.size())
                          .arg(block));
    SecretBytes out(data.size());
    decryption.update(reinterpret_cast<const std::uint8_t*>(data.data()), out.data(), data.size());
    return out;
}

// Whitespace is dropped first, then the text must be whole 4-character groups of at most 1 MiB;
// false for anything else, leaving `bytes` untouched.
bool decodeBase64(std::string_view text, SecretBytes& bytes)
{
    std::string clean;
    clean.reserve(text.size());
    for (const char ch : text)
        if (ch != ' ' && ch != '\n' && ch != '\r' && ch != '\t')
            clean.push_back(ch);
    if (clean.size() % 4 != 0 || clean.size() > (1u << 20))
        return false;
    // Three bytes per four characters before padding: "QUJD" decodes to 3 bytes.
    SecretBytes decoded(clean.size() / 4 * 3);
    const int size = clean.empty() ? 0
                                   : EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                                                     int(clean.size()));
    if (size < 0)
        return false;
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t padding = 0;
    // "QQ==" decodes as 3 bytes, of which 2 are padding, leaving 1.
    if (!clean.empty() && clean.back() == '=')
        padding = clean[clean.size() - 2] == '=' ? 2 : 1;
    decoded.resize(std::size_t(size) - padding);
    bytes = std::move(decoded);
    return true;
}

} // namespace duolex::crypto
