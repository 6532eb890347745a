#include "workbook/ole_storage.h"

#include "common/failure.h"

#include <QFile>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace duolex {
namespace {

// libgsf walks the directory recursively, one stack frame per link, and
// keeps each storage's entries in a sorted list (time in the square of their
// number): a directory chaining 55,000 entries ends the process, one of
// 20,000 takes seconds. Real workbooks have a few dozen entries, a red-black
// tree of them some ten levels deep.
constexpr int kMaxDirectoryDepth = 1000;
constexpr std::size_t kMaxDirectoryEntries = 10000;

constexpr std::uint32_t kLastRegularSector = 0xFFFFFFFA; // above: end of chain, free and the like
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
constexpr qint64 kHeaderSize = 512;
constexpr qint64 kEntrySize = 128;

std::uint32_t le32(const char* bytes)
{
    std::uint32_t value;
    std::memcpy(&value, bytes, 4); // the format is little-endian, like the machines we run on
    return value;
}

// Reading sectors of the container; anything outside the file reads as missing.
class Sectors {
public:
    Sectors(QIODevice& file, int shift) : file_(file), shift_(shift), size_(file.size()) {}

    qint64 sectorSize() const { return qint64(1) << shift_; }
    // How many sectors the file holds: a bound for walking any chain.
    qint64 count() const { return size_ > kHeaderSize ? (size_ >> shift_) : 0; }
    bool read(std::uint32_t sector, qint64 offset, char* buffer, qint64 length) const
    {
        const qint64 at = ((qint64(sector) + 1) << shift_) + offset;
        return at + length <= size_ && file_.seek(at) && file_.read(buffer, length) == length;
    }

private:
    QIODevice& file_;
    int shift_;
    qint64 size_;
};

// Throws when the directory of the compound document in `file` is deeper or
// larger than any real document's, walking it as libgsf will: every entry
// reachable from the root through the sibling and child links, at most once.
// A container too damaged to tell is left to libgsf's own checks.
void checkDirectoryShape(QIODevice& file)
{
    char header[kHeaderSize];
    if (!file.seek(0) || file.read(header, kHeaderSize) != kHeaderSize)
        return;
    const int shift = std::uint8_t(header[0x1E]) | (std::uint8_t(header[0x1F]) << 8);
    if (shift != 9 && shift != 12)
        return;
    const Sectors sectors(file, shift);
    const qint64 perSector = sectors.sectorSize() / 4;

    // Where the allocation table's sectors are: the first 109 in the header,
    // the rest in a chain of sectors that each end with the next one's number.
    std::vector<std::uint32_t> tableSectors;
    const std::uint32_t tableCount = le32(header + 0x2C);
    for (int i = 0; i < 109 && tableSectors.size() < tableCount; ++i)
        tableSectors.push_back(le32(header + 0x4C + 4 * i));
    std::vector<char> buffer(std::size_t(sectors.sectorSize()));
    std::uint32_t extension = le32(header + 0x44);
    for (qint64 steps = 0; tableSectors.size() < tableCount && extension <= kLastRegularSector
                           && steps < sectors.count(); ++steps) {
        if (!sectors.read(extension, 0, buffer.data(), sectors.sectorSize()))
            break;
        for (qint64 i = 0; i + 1 < perSector && tableSectors.size() < tableCount; ++i)
            tableSectors.push_back(le32(buffer.data() + 4 * i));
        extension = le32(buffer.data() + 4 * (perSector - 1));
    }
    const auto nextSector = [&](std::uint32_t sector) -> std::uint32_t {
        const std::size_t index = sector / std::uint64_t(perSector);
        char bytes[4];
        if (index >= tableSectors.size() || tableSectors[index] > kLastRegularSector
            || !sectors.read(tableSectors[index], qint64(sector % perSector) * 4, bytes, 4))
            return kNoEntry;
        return le32(bytes);
    };

    // The directory's sectors, in order.
    std::vector<std::uint32_t> directory;
    std::uint32_t sector = le32(header + 0x30);
    while (sector <= kLastRegularSector && qint64(directory.size()) < sectors.count()) {
        directory.push_back(sector);
        sector = nextSector(sector);
    }
    const std::uint64_t entriesPerSector = std::uint64_t(sectors.sectorSize() / kEntrySize);
    const std::uint64_t entryCount = directory.size() * entriesPerSector;

    struct Step {
        std::uint32_t entry;
        int depth;
    };
    std::vector<bool> seen(entryCount, false);
    std::vector<Step> pending{{0, 1}};
    std::size_t reached = 0;
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        if (step.entry >= entryCount || seen[step.entry])
            continue;
        seen[step.entry] = true;
        char entry[kEntrySize];
        if (!sectors.read(directory[step.entry / entriesPerSector], qint64(step.entry % entriesPerSector) * kEntrySize,
                          entry, kEntrySize))
            continue;
        const std::uint8_t type = std::uint8_t(entry[0x42]);
        if (type != 1 && type != 2 && type != 5) // not a storage, stream or root: its links lead nowhere
            continue;
        if (++reached > kMaxDirectoryEntries)
            throw Failure(QStringLiteral("its container lists more than %L1 entries, far more than a real workbook has")
                              .arg(qulonglong(kMaxDirectoryEntries)));
        if (step.depth > kMaxDirectoryDepth)
            throw Failure(QStringLiteral("its container chains more than %L1 entries one behind another, as no real "
                                         "workbook does")
                              .arg(kMaxDirectoryDepth));
        for (const int link : {0x44, 0x48})
            pending.push_back({le32(entry + link), step.depth + 1});
        if (type != 2)
            pending.push_back({le32(entry + 0x4C), step.depth + 1});
    }
}

// GLib and libgsf report damaged containers on standard error; the user gets
// our own message naming the file instead. Other libraries' messages pass.
void quietLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data)
{
    if (domain && (std::strncmp(domain, "libgsf", 6) == 0 || std::strncmp(domain, "GLib", 4) == 0))
        return;
    g_log_default_handler(domain, level, message, data);
}

// Stream names compare without regard to case in compound documents:
// Excel writes "Workbook", other programs "WORKBOOK" or "WorkBook".
int childIndex(GsfInfile* storage, const char* name)
{
    const QString wanted = QString::fromLatin1(name);
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i) {
        const char* child = gsf_infile_name_by_index(storage, i);
        if (child && QString::fromUtf8(child).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

struct OleStorage::Handles {
    GsfInput* file = nullptr;
    GsfInfile* storage = nullptr;
    ~Handles()
    {
        if (storage)
            g_object_unref(storage);
        if (file)
            g_object_unref(file);
    }
};

OleStorage::OleStorage(const QString& path) : handles_(std::make_unique<Handles>())
{
    // libgsf registers its types in gsf_init; two workbooks may be opened at
    // once on different threads, so it runs exactly once, before either.
    static std::once_flag initialized;
    std::call_once(initialized, [] {
        g_log_set_default_handler(quietLog, nullptr);
        gsf_init();
    });
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Failure(QStringLiteral("it cannot be read (%1)").arg(file.errorString()));
        checkDirectoryShape(file);
    }
    GError* error = nullptr;
    handles_->file = gsf_input_stdio_new(QFile::encodeName(path).constData(), &error);
    if (!handles_->file) {
        const QString text = error ? QString::fromUtf8(error->message) : QString();
        g_clear_error(&error);
        throw Failure(QStringLiteral("it cannot be read (%1)").arg(text));
    }
    handles_->storage = gsf_infile_msole_new(handles_->file, &error);
    if (!handles_->storage) {
        g_clear_error(&error);
        throw Failure(QStringLiteral("the file is truncated or damaged"));
    }
}

OleStorage::~OleStorage() = default;

bool OleStorage::hasStream(const char* name) const
{
    return childIndex(handles_->storage, name) >= 0;
}

QByteArray OleStorage::readStream(const char* name, qint64 limit) const
{
    const int index = childIndex(handles_->storage, name);
    GsfInput* child = index >= 0 ? gsf_infile_child_by_index(handles_->storage, index) : nullptr;
    if (!child)
        throw Failure(QStringLiteral("the stream %1 is missing").arg(QLatin1String(name)));
    struct Release {
        GsfInput* input;
        ~Release() { g_object_unref(input); }
    } release{child};
    const gsf_off_t size = gsf_input_size(child);
    if (size < 0 || size > limit)
        throw Failure(QStringLiteral("the stream %1 is larger than any workbook needs").arg(QLatin1String(name)));
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    if (size > 0 && !gsf_input_read(child, size_t(size), reinterpret_cast<guint8*>(data.data())))
        throw Failure(QStringLiteral("the stream %1 is truncated or damaged").arg(QLatin1String(name)));
    return data;
}

} // namespace duolex
