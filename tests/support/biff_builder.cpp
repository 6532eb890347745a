/*
 * Builds the bytes of old spreadsheet files by hand: little-endian field helpers, record bodies
 * for BIFF2 to BIFF8, and BiffBuilder, which appends id-length-body records to one stream. Its
 * boundSheet and sheetStartsHere work as a pair: the first writes a zero placeholder for a sheet's
 * position and remembers where it lies, and the second fills it with the stream's length when that
 * sheet's first record comes next. Finished streams are stored in a compound file through libgsf,
 * while writeShapedDirectory lays out header, sector table and directory itself, byte by byte.
 */
#include "support/biff_builder.h"

#include <QDir>
#include <QFile>
#include <array>
#include <cstring>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

namespace duolex::test {

QByteArray u16(std::uint16_t value)
{
    // Little-endian, low byte first, so 0x0809 becomes the bytes 09 08.
    const char bytes[2] = {char(value & 0xFF), char(value >> 8)};
    return QByteArray(bytes, 2);
}

// The low half goes first, keeping all four bytes little-endian.
QByteArray u32(std::uint32_t value) { return u16(std::uint16_t(value & 0xFFFF)) + u16(std::uint16_t(value >> 16)); }

QByteArray f64(double value)
{
    char bytes[8];
    std::memcpy(bytes, &value, 8);
    // Copies the eight bytes of the double in the host's byte order.
    return QByteArray(bytes, 8);
}

QByteArray bof(std::uint16_t version, std::uint16_t type)
{
    // A BIFF8 BOF body is 16 bytes, version and type plus 12 zero bytes; other versions get 4 zero
    // bytes, 8 bytes in all.
    return u16(version) + u16(type) + QByteArray(version == 0x0600 ? 12 : 4, '\0');
}

QByteArray cellHead(std::uint16_t row, std::uint16_t column, std::uint16_t xf)
{
    return u16(row) + u16(column) + u16(xf);
}

QByteArray biff8Text(const QString& text)
{
    bool wide = false;
    for (QChar ch : text)
        wide = wide || ch.unicode() > 0xFF;
    // The count is in UTF-16 units and the flag is 1 when any character is above 0xFF, which makes
    // every character two bytes; "Été" stays at one byte per character.
    QByteArray data = u16(std::uint16_t(text.size())) + QByteArray(1, wide ? '\x01' : '\x00');
    for (QChar ch : text)
        data += wide ? u16(ch.unicode()) : QByteArray(1, char(ch.unicode()));
    return data;
}

QByteArray byteText(const QByteArray& bytes, int lengthBytes)
{
    return (lengthBytes == 1 ? QByteArray(1, char(bytes.size())) : u16(std::uint16_t(bytes.size()))) + bytes;
}

std::uint16_t oldBofId(int biffVersion)
{
    return biffVersion == 2 ? 0x0009 : biffVersion == 3 ? 0x0209 : 0x0409;
}

QByteArray oldBof(int biffVersion, std::uint16_t type)
{
    // A BIFF2 body holds only version and type; BIFF3 and BIFF4 add two zero bytes.
    return u16(0) + u16(type) + (biffVersion == 2 ? QByteArray() : u16(0));
}

QByteArray biff2CellHead(std::uint16_t row, std::uint16_t column, std::uint8_t xf, std::uint8_t format)
{
    // Seven bytes: row, column, then the xf, the number format and a zero attribute byte.
    return u16(row) + u16(column) + QByteArray(1, char(xf)) + QByteArray(1, char(format)) + QByteArray(1, '\0');
}

BiffBuilder& BiffBuilder::record(std::uint16_t id, const QByteArray& data)
{
    // Each record is a 4-byte head, id then body length, followed by the body.
    stream_ += u16(id) + u16(std::uint16_t(data.size())) + data;
    return *this;
}

BiffBuilder& BiffBuilder::raw(const QByteArray& bytes)
{
    stream_ += bytes;
    return *this;
}

BiffBuilder& BiffBuilder::biff8Globals()
{
    record(0x0809, bof(0x0600, 0x0005));
    for (int i = 0; i < 16; ++i)
        record(0x00E0, QByteArray(20, '\0'));
    return *this;
}

BiffBuilder& BiffBuilder::boundSheet(const QByteArray& nameField, std::uint8_t type)
{
    // The position field is the body's first 4 bytes, right after the 4-byte head, so it sits at
    // the current length plus 4.
    offsetFields_.push_back(int(stream_.size()) + 4);
    return record(0x0085, u32(0) + QByteArray(1, '\0') + QByteArray(1, char(type)) + nameField);
}

BiffBuilder& BiffBuilder::sheetStartsHere(int index)
{
    const QByteArray offset = u32(std::uint32_t(stream_.size()));
    // Fills the placeholder of the index-th boundSheet call with the position the next record will
    // take, so that boundSheet must already have been called.
    stream_.replace(offsetFields_[std::size_t(index)], 4, offset);
    return *this;
}

QString writeCompoundFile(const QString& folder, const QString& fileName, const char* streamName, const QByteArray& stream)
{
    return writeCompoundFile(folder, fileName, {{streamName, stream}});
}

QString writeCompoundFile(const QString& folder, const QString& fileName,
                          std::initializer_list<std::pair<const char*, QByteArray>> streams)
{
    const QString path = QDir(folder).filePath(fileName);
    GsfOutput* file = gsf_output_stdio_new(QFile::encodeName(path).constData(), nullptr);
    GsfOutfile* storage = gsf_outfile_msole_new(file);
    for (const auto& [name, stream] : streams) {
        // Each child is written, closed and released before the storage is closed, which writes
        // out the compound file.
        GsfOutput* child = gsf_outfile_new_child(storage, name, FALSE);
        gsf_output_write(child, size_t(stream.size()), reinterpret_cast<const guint8*>(stream.constData()));
        gsf_output_close(child);
        g_object_unref(child);
    }
    gsf_output_close(GSF_OUTPUT(storage));
    g_object_unref(storage);
    g_object_unref(file);
    return path;
}

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

QByteArray directoryEntry(const QString& name, std::uint8_t type, std::uint32_t left, std::uint32_t right,
                          std::uint32_t child)
{
    QByteArray entry(128, '\0');
    // At most 31 UTF-16 units are kept, so the terminator always fits in the 64-byte name field.
    for (int i = 0; i < name.size() && i < 31; ++i)
        entry.replace(2 * i, 2, u16(name[i].unicode()));
    // The length is in bytes including the terminator: "Root Entry" has 10 units, so 22.
    entry.replace(0x40, 2, u16(std::uint16_t(2 * (std::min<int>(int(name.size()), 31) + 1))));
    entry[0x42] = char(type);
    entry[0x43] = 1; // black
    // Left sibling, right sibling and child ids, kNone meaning none. The start sector is end of
    // chain and the size stays 0, since every entry is empty.
    entry.replace(0x44, 12, u32(left) + u32(right) + u32(child));
    entry.replace(0x74, 4, u32(kEndOfChain));
    return entry;
}

// Links entries first..last (1-based ids) as a balanced binary tree; returns its root.
std::uint32_t balance(std::vector<std::array<std::uint32_t, 2>>& links, std::uint32_t first, std::uint32_t last)
{
    if (first > last)
        return kNone;
    // For ids 1 to 7 the root is 4, with 2 and 6 as the roots of the halves.
    const std::uint32_t middle = first + (last - first) / 2;
    // When middle equals first the left range is empty; the check also keeps middle - 1 from
    // wrapping below 0.
    links[middle] = {middle > first ? balance(links, first, middle - 1) : kNone, balance(links, middle + 1, last)};
    return middle;
}

} // namespace

QString writeShapedDirectory(const QString& folder, const QString& fileName, int count, DirectoryShape shape)
{
    constexpr int kSector = 4096;
    // One more entry than count, for the root; each entry takes 128 bytes.
    const std::uint32_t entries = std::uint32_t(count) + 1;
    const std::uint32_t directorySectors = (entries * 128 + kSector - 1) / kSector;
    std::uint32_t tableSectors = 1;
    // Each table sector lists 1,024 sectors, including the table sectors and the directory. For
    // example, 100,000 entries take 3,126 directory sectors and need 4 table sectors, as 3 list
    // only 3,072.
    while (directorySectors + tableSectors > tableSectors * (kSector / 4))
        ++tableSectors;

    QByteArray header(kSector, '\0');
    header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    // Minor and major version, byte order, then sector shift 12, 2^12 = 4,096 bytes as in kSector,
    // and mini sector shift 6.
    header.replace(0x18, 10, u16(0x3E) + u16(4) + u16(0xFFFE) + u16(12) + u16(6));
    // Directory and table sector counts, then the first directory sector, which directly follows
    // the table sectors.
    header.replace(0x28, 12, u32(directorySectors) + u32(tableSectors) + u32(tableSectors));
    // The mini stream cutoff, then no mini table and no extra table sectors, both starts marked
    // end of chain.
    header.replace(0x38, 16, u32(4096) + u32(kEndOfChain) + u32(0) + u32(kEndOfChain));
    // The header's 109 table slots name sectors 0 upward for the table and mark the rest unused.
    for (std::uint32_t i = 0; i < 109; ++i)
        header.replace(0x4C + 4 * int(i), 4, u32(i < tableSectors ? i : kNone));

    QByteArray table;
    for (std::uint32_t i = 0; i < tableSectors; ++i)
        table += u32(0xFFFFFFFD);
    for (std::uint32_t i = 0; i < directorySectors; ++i)
        table += u32(i + 1 < directorySectors ? tableSectors + i + 1 : kEndOfChain);
    // The rest of the table is 0xFF bytes, so every further sector reads as free.
    table += QByteArray(int(tableSectors) * kSector - table.size(), '\xFF');

    std::vector<std::array<std::uint32_t, 2>> links(entries, {kNone, kNone});
    std::uint32_t top = 1;
    if (shape == DirectoryShape::Balanced)
        top = balance(links, 1, entries - 1);
    QByteArray directory = directoryEntry(QStringLiteral("Root Entry"), 5, kNone, kNone, top);
    for (std::uint32_t id = 1; id < entries; ++id) {
        const std::uint32_t next = id + 1 < entries ? id + 1 : kNone;
        const QString name = QStringLiteral("E%1").arg(id);
        if (shape == DirectoryShape::Siblings)
            directory += directoryEntry(name, 2, kNone, next, kNone);
        else if (shape == DirectoryShape::Nested)
            directory += directoryEntry(name, 1, kNone, kNone, next);
        else
            directory += directoryEntry(name, 2, links[id][0], links[id][1], kNone);
    }
    // Zeros fill the last directory sector, so the entries after the last one have type 0, unused.
    directory += QByteArray(int(directorySectors) * kSector - directory.size(), '\0');

    const QString path = QDir(folder).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(header + table + directory) < 0)
        qFatal("cannot write the compound document");
    return path;
}

} // namespace duolex::test
