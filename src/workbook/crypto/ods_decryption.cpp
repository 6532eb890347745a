/*
 * Decrypts OpenDocument packages: reads each entry's encryption data from the manifest, checks a
 * password against one entry, and opens encrypted entries as streams that are decrypted and
 * inflated as they are read. Construction parses manifest.xml through `ManifestHandler` into
 * `entries_`, keyed by full path, holding only entries that carry encryption data. `tryPassword`
 * hashes the password into SHA-1 and SHA-256 start keys and keeps them only when the entry's
 * checksum (or an inflation test) agrees. `open` derives each entry's key from those kept start
 * keys with PBKDF2, so it relies on an earlier successful `tryPassword`; entries without
 * encryption data are opened unchanged.
 */
#include "workbook/crypto/ods_decryption.h"

#include "common/failure.h"
#include "workbook/byte_source.h"
#include "workbook/crypto/ooxml_decryption.h"
#include "workbook/xml_parser.h"
#include "workbook/zip_archive.h"

#include <openssl/crypto.h>
#include <zlib.h>

#include <charconv>
#include <cstring>

namespace duolex::crypto {
namespace {

constexpr std::string_view kManifestNs = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
// The manifest's checksum covers at most this many bytes from the start of the decrypted entry.
constexpr std::size_t kChecksumBytes = 1024;

[[noreturn]] void damaged(const QString& what)
{
    throw Failure(QStringLiteral("its manifest's encryption data is damaged: %1").arg(what));
}

QString quoted(std::string_view text) { return quotedText(QString::fromUtf8(text.data(), qsizetype(text.size())), 60); }

// Lets the manifest name algorithms either briefly or as a URI ending in a fragment, such as
// "…xmlenc#aes256-cbc".
bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

// One encrypted entry as the manifest describes it; filled while its file-entry element is open
// and kept only if complete.
struct OdsDecryption::Entry {
    std::string path;
    const char* cipher = nullptr; // OpenSSL's name
    bool padded = false;          // CBC: padded to whole blocks
    const char* checksumHash = nullptr;
    SecretBytes checksum;
    // False means the start key is SHA-1, the default when no start-key-generation element names
    // SHA-256.
    bool sha256StartKey = false;
    // 16 bytes is the default, the size Blowfish takes; the algorithm element overrides it.
    std::size_t keySize = 16;
    // Zero until a PBKDF2 key-derivation element is read; an encrypted entry still at zero is
    // rejected at its end.
    std::uint32_t iterations = 0;
    SecretBytes salt, iv;
};

namespace {

// Handles the manifest's SAX events: each file-entry starts a fresh `current_`, and the encryption
// elements nested inside it fill that entry in. Any unsupported algorithm, checksum or derivation
// throws at once, so a manifest that parses has only entries this file can decrypt.
class ManifestHandler final : public XmlHandler {
public:
    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        if (name.is(kManifestNs, "file-entry")) {
            const char* path = attributes.get(kManifestNs, "full-path");
            current_ = std::make_shared<OdsDecryption::Entry>();
            current_->path = path ? path : "";
            encrypted_ = false;
        } else if (!current_) {
            return;
        } else if (name.is(kManifestNs, "encryption-data")) {
            encrypted_ = true;
            const std::string type = text(attributes, "checksum-type");
            // Without a checksum type the entry keeps no checksum, and `tryPassword` falls back to
            // testing whether the data inflates.
            if (!type.empty()) {
                if (type == "SHA1/1K" || endsWith(type, "#sha1-1k"))
                    current_->checksumHash = "SHA1";
                else if (type == "SHA256/1K" || endsWith(type, "#sha256-1k"))
                    current_->checksumHash = "SHA256";
                else
                    throw Failure(QStringLiteral("its manifest names the checksum \"%1\", which Duolex does not know")
                                      .arg(quoted(type)));
                current_->checksum = bytes(attributes, "checksum");
            }
        } else if (name.is(kManifestNs, "algorithm")) {
            const std::string algorithm = text(attributes, "algorithm-name");
            // Blowfish CFB takes no padding, so `padded` stays false.
            if (algorithm == "Blowfish CFB") {
                current_->cipher = "BF-CFB";
                current_->keySize = 16;
            } else if (endsWith(algorithm, "xmlenc#aes256-cbc")) {
                current_->cipher = "AES-256-CBC";
                current_->padded = true;
                current_->keySize = 32;
            } else if (endsWith(algorithm, "xmlenc#aes192-cbc")) {
                current_->cipher = "AES-192-CBC";
                current_->padded = true;
                current_->keySize = 24;
            } else if (endsWith(algorithm, "xmlenc#aes128-cbc")) {
                current_->cipher = "AES-128-CBC";
                current_->padded = true;
                current_->keySize = 16;
            } else {
                throw Failure(QStringLiteral("it is encrypted with \"%1\", which Duolex cannot decrypt")
                                  .arg(quoted(algorithm)));
            }
            // Read for every algorithm; a missing or empty IV throws via `bytes`.
            current_->iv = bytes(attributes, "initialisation-vector");
        } else if (name.is(kManifestNs, "start-key-generation")) {
            const std::string algorithm = text(attributes, "start-key-generation-name");
            // Anything not ending in "#sha256" must name SHA-1, short or as a URI, or it is
            // refused.
            if (endsWith(algorithm, "#sha256"))
                current_->sha256StartKey = true;
            else if (algorithm != "SHA1" && !endsWith(algorithm, "#sha1"))
                throw Failure(QStringLiteral("its manifest hashes the password with \"%1\", which Duolex does not "
                                             "know")
                                  .arg(quoted(algorithm)));
        } else if (name.is(kManifestNs, "key-derivation")) {
            const std::string algorithm = text(attributes, "key-derivation-name");
            if (algorithm != "PBKDF2")
                throw Failure(QStringLiteral("its key is derived with \"%1\", which Duolex cannot compute")
                                  .arg(quoted(algorithm)));
            current_->iterations = number(attributes, "iteration-count");
            // Zero or a count above `kMaxSpinCount` is refused before any key is derived from it.
            if (current_->iterations == 0 || current_->iterations > kMaxSpinCount)
                throw Failure(QStringLiteral("its manifest asks for the key to be derived in %L1 rounds, not between "
                                             "1 and %L2 as any real file does")
                                  .arg(current_->iterations)
                                  .arg(kMaxSpinCount));
            if (attributes.get(kManifestNs, "key-size")) {
                const std::uint32_t size = number(attributes, "key-size");
                // The manifest's key size must match the size the entry holds when this element is
                // read.
                if (size != current_->keySize)
                    damaged(QStringLiteral("a key of %1 bytes for a cipher that takes %2").arg(size).arg(current_->keySize));
            }
            current_->salt = bytes(attributes, "salt");
        }
    }

    void endElement(const XmlName& name) override
    {
        if (!name.is(kManifestNs, "file-entry") || !current_)
            return;
        if (encrypted_) {
            if (!current_->cipher || current_->iterations == 0)
                damaged(QStringLiteral("the entry %1 lacks its algorithm or key derivation").arg(quoted(current_->path)));
            // A later entry with the same path replaces an earlier one.
            entries[current_->path] = current_;
        }
        current_.reset();
    }

    // Moved out by the `OdsDecryption` constructor once parsing ends.
    std::map<std::string, std::shared_ptr<OdsDecryption::Entry>> entries;

private:
    static std::string text(const XmlAttributes& attributes, std::string_view name)
    {
        const char* value = attributes.get(kManifestNs, name);
        return value ? value : "";
    }

    // Whole decimal numbers only, up to 0xFFFFFFFF: "100000" gives 100000, while "", "12a" or "-1"
    // is reported as damaged.
    static std::uint32_t number(const XmlAttributes& attributes, std::string_view name)
    {
        const std::string value = text(attributes, name);
        std::uint64_t parsed = 0;
        const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
        if (value.empty() || error != std::errc() || rest != value.data() + value.size() || parsed > 0xFFFFFFFFu)
            damaged(QStringLiteral("%1 is \"%2\"").arg(QString::fromLatin1(name.data(), qsizetype(name.size())),
                                                      quoted(value)));
        return std::uint32_t(parsed);
    }

    static SecretBytes bytes(const XmlAttributes& attributes, std::string_view name)
    {
        SecretBytes decoded;
        // Empty decoded data is treated as damaged, just like text that is not Base64.
        if (!decodeBase64(text(attributes, name), decoded) || decoded.empty())
            damaged(QStringLiteral("its %1 is not readable").arg(QString::fromLatin1(name.data(), qsizetype(name.size()))));
        return decoded;
    }

    std::shared_ptr<OdsDecryption::Entry> current_;
    bool encrypted_ = false;
};

// An encrypted entry decrypted and inflated as it is read. Inflation ends
// with the deflated data; the cipher's padding after it is never read.
class DecryptedSource final : public ByteSource {
public:
    DecryptedSource(const ZipArchive& archive, std::unique_ptr<ByteSource> raw, const OdsDecryption::Entry& entry,
                    const SecretBytes& key)
        : archive_(archive), raw_(std::move(raw)), cipher_(entry.cipher, key, entry.iv.data(), entry.iv.size()),
          name_(QString::fromStdString(entry.path))
    {
        // Zeroed so zlib's allocator fields are null and its defaults are used; the negative
        // window bits mean raw deflate data, with no zlib header.
        std::memset(&stream_, 0, sizeof stream_);
        if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK)
            throw Failure(QStringLiteral("the part %1 cannot be unpacked: zlib cannot start").arg(name_));
    }
    ~DecryptedSource() override
    {
        inflateEnd(&stream_);
        OPENSSL_cleanse(plain_, sizeof plain_);
    }

    // Returns up to `capacity` inflated bytes; 0 only once inflation has reached the end of the
    // deflated data. Input that runs out earlier throws instead of returning a short, silent end.
    std::size_t read(char* buffer, std::size_t capacity) override
    {
        if (ended_ || capacity == 0)
            return 0;
        stream_.next_out = reinterpret_cast<Bytef*>(buffer);
        // Capped at 2^30 because zlib counts in `uInt`.
        stream_.avail_out = uInt(std::min<std::size_t>(capacity, 1u << 30));
        while (stream_.avail_out > 0 && !ended_) {
            if (stream_.avail_in == 0 && !fill())
                break;
            const int result = inflate(&stream_, Z_NO_FLUSH);
            if (result == Z_STREAM_END)
                ended_ = true;
            else if (result != Z_OK && result != Z_BUF_ERROR)
                throw Failure(QStringLiteral("the part %1 cannot be unpacked: its decrypted data is damaged").arg(name_));
            else if (result == Z_BUF_ERROR && stream_.avail_in == 0 && rawEnded_)
                break;
        }
        const std::size_t count = std::size_t(stream_.next_out - reinterpret_cast<Bytef*>(buffer));
        if (count == 0 && !ended_)
            throw Failure(QStringLiteral("the part %1 cannot be unpacked: its encrypted data is cut short").arg(name_));
        unpacked_ += count;
        // Reports this read and the running unpacked and packed totals to the archive.
        archive_.countUnpacked(name_, count, unpacked_, packed_);
        return count;
    }

private:
    // Decrypts the next piece of the entry; false at its end.
    bool fill()
    {
        if (rawEnded_)
            return false;
        std::size_t got = 0;
        // The raw source may return fewer bytes than asked for, so it is read until the buffer is
        // full or it returns 0.
        while (got < sizeof encrypted_) {
            const std::size_t count = raw_->read(encrypted_ + got, sizeof encrypted_ - got);
            if (count == 0) {
                rawEnded_ = true;
                break;
            }
            got += count;
        }
        // Counts every raw byte read, including a tail dropped below.
        packed_ += got;
        // Block ciphers take whole blocks; a broken tail is left out.
        const std::size_t block = cipher_.blockSize();
        // With 16-byte blocks, 100 bytes read keeps 96 and drops 4; a block size of 1 drops
        // nothing.
        got -= got % block;
        if (got == 0)
            return false;
        cipher_.update(reinterpret_cast<const std::uint8_t*>(encrypted_),
                       reinterpret_cast<std::uint8_t*>(plain_), got);
        // The decrypted piece becomes zlib's next input; `fill` runs again only once zlib has
        // taken all of it.
        stream_.next_in = reinterpret_cast<Bytef*>(plain_);
        stream_.avail_in = uInt(got);
        return true;
    }

    const ZipArchive& archive_;
    std::unique_ptr<ByteSource> raw_;
    Decryption cipher_;
    QString name_;
    z_stream stream_;
    // Both buffers are the same size, so every decrypted piece fits in `plain_`.
    char encrypted_[65536];
    char plain_[65536];
    bool rawEnded_ = false;
    bool ended_ = false;
    std::uint64_t unpacked_ = 0;
    std::uint64_t packed_ = 0;
};

} // namespace

OdsDecryption::OdsDecryption(const std::string& manifest)
{
    ManifestHandler handler;
    BufferSource source(manifest);
    parseXml(source, handler, QStringLiteral("META-INF/manifest.xml"));
    entries_ = std::move(handler.entries);
}

OdsDecryption::~OdsDecryption() = default;

// PBKDF2-SHA1 over whichever start key the entry asks for, with its salt, iteration count and key
// size; empty start keys give a key that cannot decrypt the entry.
SecretBytes OdsDecryption::keyFor(const Entry& entry) const
{
    return pbkdf2Sha1(entry.sha256StartKey ? startKeySha256_ : startKeySha1_, entry.salt.view(), entry.iterations,
                      entry.keySize);
}

bool OdsDecryption::tryPassword(const ZipArchive& archive, const std::string& path, const QString& password)
{
    const auto found = entries_.find(path);
    // A path with no encryption data opens with any password.
    if (found == entries_.end())
        return true;
    const Entry& entry = *found->second;
    // The start key hashes the password's UTF-8 bytes, not UTF-16 as Office does.
    const QByteArray utf8 = password.toUtf8();
    SecretBytes text(utf8.constData(), std::size_t(utf8.size()));
    // Both start keys are kept, since other entries may name the other hash and `open` derives
    // their keys from these.
    startKeySha1_ = digest("SHA1", text.view());
    startKeySha256_ = digest("SHA256", text.view());
    const SecretBytes key = keyFor(entry);

    // The checksum covers the first kilobyte of the decrypted entry, or all
    // of a shorter one without its padding.
    const std::string raw = archive.readAll(path, kChecksumBytes + 64);
    // AES-CBC works in 16-byte blocks; Blowfish CFB is decrypted byte for byte.
    const std::size_t block = entry.padded ? 16 : 1;
    // A 1030-byte read of an AES entry is cut to 1024 whole bytes.
    const std::size_t whole = raw.size() - raw.size() % block;
    SecretBytes plain(whole);
    Decryption cipher(entry.cipher, key, entry.iv.data(), entry.iv.size());
    cipher.update(reinterpret_cast<const std::uint8_t*>(raw.data()), plain.data(), whole);
    bool right = false;
    // Padding is removed only when the read holds the whole entry: a last byte of 8 in 1008
    // decrypted bytes leaves 1000. A last byte of 0 or above 16 means the key was wrong, and
    // emptying `plain` makes the check below fail.
    if (raw.size() <= kChecksumBytes && entry.padded) {
        const std::size_t padding = plain.empty() ? 0 : plain[plain.size() - 1];
        if (padding >= 1 && padding <= block && padding <= plain.size())
            plain.resize(plain.size() - padding);
        else
            plain.wipe(); // cannot be right
    }
    if (plain.size() > kChecksumBytes)
        plain.resize(kChecksumBytes);
    if (entry.checksumHash) {
        // Compared in constant time against the manifest's checksum; an empty result is never
        // right.
        right = !plain.empty() && sameBytes(digest(entry.checksumHash, plain.view()), entry.checksum);
    } else {
        // Without a checksum, data that inflates is taken as right.
        z_stream stream{};
        right = !plain.empty() && inflateInit2(&stream, -MAX_WBITS) == Z_OK;
        if (right) {
            std::vector<Bytef> out(65536);
            stream.next_in = plain.data();
            stream.avail_in = uInt(plain.size());
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            // Only the first kilobyte or so is inflated into a 64 KiB buffer: a wrong key soon
            // gives data that is not valid deflate.
            const int result = inflate(&stream, Z_SYNC_FLUSH);
            // Z_BUF_ERROR is accepted because the input may simply end mid-stream; only a data or
            // stream error rejects the password.
            right = result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR;
            inflateEnd(&stream);
        }
    }
    // Wiped so a rejected password leaves no start keys for `open` to use.
    if (!right) {
        startKeySha1_.wipe();
        startKeySha256_.wipe();
    }
    return right;
}

std::unique_ptr<ByteSource> OdsDecryption::open(const ZipArchive& archive, const std::string& path) const
{
    const auto found = entries_.find(path);
    if (found == entries_.end())
        return archive.open(path);
    // The key is derived anew for each opened entry from the start keys kept by `tryPassword`.
    return std::make_unique<DecryptedSource>(archive, archive.open(path), *found->second, keyFor(*found->second));
}

} // namespace duolex::crypto
