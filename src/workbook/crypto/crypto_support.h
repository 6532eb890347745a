#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace duolex::crypto {

// Bytes that may hold a password, a key or decrypted data: wiped when they go.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size) : bytes_(size) {}
    SecretBytes(const void* data, std::size_t size);
    SecretBytes(const SecretBytes& other) : bytes_(other.bytes_) {}
    SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) {}
    SecretBytes& operator=(const SecretBytes& other);
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    ~SecretBytes();

    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    std::uint8_t& operator[](std::size_t index) { return bytes_[index]; }
    std::uint8_t operator[](std::size_t index) const { return bytes_[index]; }
    std::string_view view() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

    void append(const void* data, std::size_t size);
    void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
    void append(const SecretBytes& bytes) { append(bytes.data(), bytes.size()); }
    void appendLe32(std::uint32_t value);
    // Cut to `size` bytes, or filled up to it with `fill`.
    void resize(std::size_t size, std::uint8_t fill = 0);
    void wipe();

private:
    std::vector<std::uint8_t> bytes_;
};

// Equality of two secrets without leaking where they differ.
bool sameBytes(const SecretBytes& one, const SecretBytes& other);

// The password as UTF-16LE, as Office hashes it.
SecretBytes utf16Le(const QString& password);
// Overwrites the password's characters (where its buffer is its own) and empties it.
void wipe(QString& password);

// The digests and ciphers are OpenSSL's, named as OpenSSL names them
// ("SHA512", "AES-256-CBC", "RC4"). The legacy provider (RC4, RC2, DES, DESX,
// Blowfish, MD4, Whirlpool) is loaded beside the default one the first time
// one of them is needed; a Failure says so when it cannot be.
bool digestAvailable(const char* name);
bool cipherAvailable(const char* name);

SecretBytes digest(const char* name, std::string_view first, std::string_view second = {});
// The digest's size in bytes.
std::size_t digestSize(const char* name);
SecretBytes hmac(const char* digestName, const SecretBytes& key, std::string_view data);

// Iterated hashing as Office derives keys: H0 = H(salt + password), then
// H(i + H(i-1)) for i from 0 below `spinCount`.
SecretBytes iteratedHash(const char* digestName, std::string_view salt, const SecretBytes& password,
                         std::uint32_t spinCount);

SecretBytes pbkdf2Sha1(const SecretBytes& password, std::string_view salt, std::uint32_t iterations,
                       std::size_t keySize);

// One cipher context, for decrypting a message or stream in pieces.
class Decryption {
public:
    // Variable-length ciphers (RC2, RC4, Blowfish) take the key's length, RC2
    // as its effective key bits too. No padding is removed.
    Decryption(const char* cipherName, const SecretBytes& key, const std::uint8_t* iv, std::size_t ivSize);
    ~Decryption();
    Decryption(const Decryption&) = delete;
    Decryption& operator=(const Decryption&) = delete;

    // Decrypts `size` bytes from `in` into `out` (which may be `in`); for
    // block ciphers `size` is a whole number of blocks.
    void update(const std::uint8_t* in, std::uint8_t* out, std::size_t size);
    std::size_t blockSize() const;

private:
    void* context_;
};

// Decrypts `data` whole (a whole number of blocks for block ciphers).
SecretBytes decrypt(const char* cipherName, const SecretBytes& key, const SecretBytes& iv, std::string_view data);

// Base64 as the XML of encryption headers writes it; nothing for a text that is none.
bool decodeBase64(std::string_view text, SecretBytes& bytes);

} // namespace duolex::crypto
