/*
 * Opens a zip package read-only through libzip, from a file path or from a caller-owned buffer,
 * then indexes every named, non-folder entry twice: once by its exact name and once by a folded
 * key (ASCII lower case, '\' as '/', leading slashes dropped). A package where two entries fold to
 * one key is refused. open() finds the entry, checks its compression method and returns a
 * ZipPartSource stream. As the stream inflates, it reports each byte past its own high-water mark
 * to countUnpacked, which checks the package-wide total and the part's inflation ratio.
 * describeZipError turns libzip error codes into the reasons that Failure messages carry.
 */
#include "workbook/zip_archive.h"

#include "common/failure.h"

#include <algorithm>

#include <QFile>
#include <zip.h>

namespace duolex {
namespace {

QString partName(std::string_view name)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

// The name as lookups without regard to case see it.
std::string folded(std::string_view name)
{
    // For example "\XL\Worksheets\Sheet1.xml" becomes "xl/worksheets/sheet1.xml"; only the ASCII
    // letters A to Z change, so the bytes of multi-byte UTF-8 characters pass through untouched.
    std::string key(name);
    for (char& ch : key) {
        if (ch == '\\')
            ch = '/';
        else if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    }
    // Dropping leading slashes gives "/xl/a.xml" and "xl/a.xml" one key; a name made only of
    // slashes folds to the empty string.
    const auto start = key.find_first_not_of('/');
    return start == std::string::npos ? std::string() : key.substr(start);
}

QString describeZipError(int code)
{
    // Several codes share one reason; any code not listed falls back to libzip's own text in
    // parentheses.
    switch (code) {
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_EOF:
        return QStringLiteral("the file is truncated or damaged");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("it uses an unknown compression method");
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP:
        return QStringLiteral("the workbook is password-protected");
    case ZIP_ER_MEMORY:
        return QStringLiteral("there is not enough memory to read it");
    default: {
        // The error object is built from the bare code only to get libzip's text, and is finalised
        // before returning.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return QStringLiteral("it cannot be read (%1)").arg(text);
    }
    }
}

// A stream over one entry. It keeps the archive handle and the entry index so that restart can
// reopen the entry, and it closes whichever file handle it holds when destroyed.
class ZipPartSource final : public ByteSource {
public:
    ZipPartSource(const ZipArchive& archive, zip_t* zip, std::uint64_t index, zip_file_t* file, QString name,
                  std::uint64_t packed)
        : archive_(archive), zip_(zip), index_(index), file_(file), name_(std::move(name)), packed_(packed)
    {
    }
    ~ZipPartSource() override { zip_fclose(file_); }

    std::size_t read(char* buffer, std::size_t capacity) override
    {
        const zip_int64_t count = zip_fread(file_, buffer, capacity);
        // zip_fread gives a negative count on failure, which becomes a Failure naming the part.
        if (count < 0) {
            const int code = zip_error_code_zip(zip_file_get_error(file_));
            throw Failure(QStringLiteral("the part %1 cannot be unpacked: %2").arg(name_, describeZipError(code)));
        }
        position_ += std::uint64_t(count);
        // A part read again counts once towards the package's bounds.
        if (position_ > unpacked_) {
            // Only bytes past the earlier high-water mark are counted: reading 300 bytes,
            // restarting, then reading 500 reports 300 and then 200, not 800.
            const std::uint64_t fresh = position_ - unpacked_;
            unpacked_ = position_;
            // This may throw, in which case the bytes already placed in the buffer are never
            // returned to the caller.
            archive_.countUnpacked(name_, fresh, unpacked_, packed_);
        }
        return std::size_t(count);
    }

    bool restart() override
    {
        // The new handle is opened before the old one is closed, so a failed reopen leaves the
        // stream as it was and returns false.
        zip_file_t* again = zip_fopen_index(zip_, index_, 0);
        if (!again)
            return false;
        zip_fclose(file_);
        file_ = again;
        // unpacked_ is left as it is, so bytes up to the old mark are not counted a second time.
        position_ = 0;
        return true;
    }

private:
    const ZipArchive& archive_;
    zip_t* zip_;
    std::uint64_t index_;
    zip_file_t* file_;
    QString name_;
    std::uint64_t packed_;
    std::uint64_t position_ = 0; // read so far
    std::uint64_t unpacked_ = 0; // the most ever read
};

} // namespace

ZipArchive::ZipArchive(const QString& path, const ZipLimits& limits) : limits_(limits)
{
    int code = 0;
    // The path is encoded for the local file system; on failure, libzip's open code becomes the
    // Failure's text.
    archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive_)
        throw Failure(describeZipError(code));
    index();
}

ZipArchive::ZipArchive(const void* bytes, std::size_t size, const ZipLimits& limits) : limits_(limits)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 flag tells libzip not to free the buffer, which is why the caller's bytes must outlive
    // the archive.
    zip_source_t* source = zip_source_buffer_create(bytes, size, 0, &error);
    if (source)
        archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    // If the source was made but the open failed, the source still has to be freed here; once the
    // open succeeds, the archive owns it.
    if (!archive_) {
        const int code = zip_error_code_zip(&error);
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        throw Failure(describeZipError(code));
    }
    zip_error_fini(&error);
    index();
}

// Runs last in both constructors, once archive_ is open.
void ZipArchive::index()
{
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* name = zip_get_name(archive_, zip_uint64_t(index), 0);
        if (!name || !*name)
            continue;
        const std::string_view view(name);
        if (view.back() == '/' || view.back() == '\\')
            continue; // a folder entry holds nothing
        exact_.emplace(view, std::uint64_t(index));
        // Any two entries whose names fold alike, including two with the same exact name, make
        // this insert fail. Because the throw leaves the constructor, the destructor will not run,
        // so the handle is discarded here.
        if (!folded_.emplace(folded(view), std::uint64_t(index)).second) {
            const QString message = QStringLiteral("it holds two parts named %1, so which one to read is ambiguous")
                                        .arg(partName(view));
            zip_discard(archive_);
            archive_ = nullptr;
            throw Failure(message);
        }
    }
}

ZipArchive::~ZipArchive()
{
    if (archive_)
        zip_discard(archive_); // read-only: nothing to write back
}

std::optional<std::uint64_t> ZipArchive::locate(std::string_view name) const
{
    // The exact map is tried first, which saves folding the name. Since folded keys are unique in
    // a package, any name that matches exactly resolves to the same entry either way.
    if (const auto found = exact_.find(std::string(name)); found != exact_.end())
        return found->second;
    if (const auto found = folded_.find(folded(name)); found != folded_.end())
        return found->second;
    return std::nullopt;
}

bool ZipArchive::contains(std::string_view name) const { return locate(name).has_value(); }

std::unique_ptr<ByteSource> ZipArchive::open(std::string_view name) const
{
    const auto index = locate(name);
    if (!index)
        throw Failure(QStringLiteral("the part %1 is missing").arg(partName(name)));
    zip_stat_t stat;
    zip_stat_init(&stat);
    std::uint64_t packed = 0;
    // When the statistics are missing or lack the compressed size, packed stays 0, and
    // countUnpacked then divides by 1.
    if (zip_stat_index(archive_, *index, 0, &stat) == 0) {
        // An unsupported method is reported by its number before any inflation starts.
        if ((stat.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(stat.comp_method, 0))
            throw Failure(QStringLiteral("the part %1 uses an unknown compression method (%2)")
                              .arg(partName(name))
                              .arg(stat.comp_method));
        if (stat.valid & ZIP_STAT_COMP_SIZE)
            packed = stat.comp_size;
    }
    zip_file_t* file = zip_fopen_index(archive_, *index, 0);
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(archive_));
        throw Failure(QStringLiteral("the part %1 cannot be unpacked: %2").arg(partName(name), describeZipError(code)));
    }
    return std::make_unique<ZipPartSource>(*this, archive_, *index, file, partName(name), packed);
}

void ZipArchive::countUnpacked(const QString& name, std::uint64_t bytes, std::uint64_t unpacked,
                               std::uint64_t packed) const
{
    // The method is const but updates the mutable total shared by every stream of this archive.
    unpacked_ += bytes;
    if (unpacked_ > limits_.packageBytes)
        throw Failure(QStringLiteral("its parts unpack to more than %1 MB, more than any workbook needs (reading %2)")
                          .arg(limits_.packageBytes >> 20)
                          .arg(name));
    // The ratio is tested only once a part has unpacked past inflationCheckBytes, so small parts
    // that compress very well pass. Division truncates: 5,000,000 unpacked from 1,000 packed gives
    // 5000.
    if (unpacked > limits_.inflationCheckBytes && unpacked / std::max<std::uint64_t>(packed, 1) > limits_.inflationRatio)
        throw Failure(QStringLiteral("the part %1 unpacks to more than %2 times its packed size, as a zip bomb does")
                          .arg(name)
                          .arg(limits_.inflationRatio));
}

std::string ZipArchive::readAll(std::string_view name, std::size_t limit) const
{
    auto source = open(name);
    std::string data;
    char buffer[16384];
    // Each chunk is capped at the room left, so data never exceeds limit; a longer part is cut
    // short without a word, and a limit of 0 opens the part but reads nothing.
    while (data.size() < limit) {
        const std::size_t count = source->read(buffer, std::min(sizeof buffer, limit - data.size()));
        if (count == 0)
            break;
        data.append(buffer, count);
    }
    return data;
}

} // namespace duolex
