#include "support/biff_builder.h"

#include <QDir>
#include <QFile>
#include <cstring>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

namespace duolex::test {

QByteArray u16(std::uint16_t value)
{
    const char bytes[2] = {char(value & 0xFF), char(value >> 8)};
    return QByteArray(bytes, 2);
}

QByteArray u32(std::uint32_t value) { return u16(std::uint16_t(value & 0xFFFF)) + u16(std::uint16_t(value >> 16)); }

QByteArray f64(double value)
{
    char bytes[8];
    std::memcpy(bytes, &value, 8);
    return QByteArray(bytes, 8);
}

QByteArray bof(std::uint16_t version, std::uint16_t type)
{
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
    QByteArray data = u16(std::uint16_t(text.size())) + QByteArray(1, wide ? '\x01' : '\x00');
    for (QChar ch : text)
        data += wide ? u16(ch.unicode()) : QByteArray(1, char(ch.unicode()));
    return data;
}

BiffBuilder& BiffBuilder::record(std::uint16_t id, const QByteArray& data)
{
    stream_ += u16(id) + u16(std::uint16_t(data.size())) + data;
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
    offsetFields_.push_back(int(stream_.size()) + 4);
    return record(0x0085, u32(0) + QByteArray(1, '\0') + QByteArray(1, char(type)) + nameField);
}

BiffBuilder& BiffBuilder::sheetStartsHere(int index)
{
    const QByteArray offset = u32(std::uint32_t(stream_.size()));
    stream_.replace(offsetFields_[std::size_t(index)], 4, offset);
    return *this;
}

QString writeCompoundFile(const QString& folder, const QString& fileName, const char* streamName, const QByteArray& stream)
{
    const QString path = QDir(folder).filePath(fileName);
    GsfOutput* file = gsf_output_stdio_new(QFile::encodeName(path).constData(), nullptr);
    GsfOutfile* storage = gsf_outfile_msole_new(file);
    GsfOutput* child = gsf_outfile_new_child(storage, streamName, FALSE);
    gsf_output_write(child, size_t(stream.size()), reinterpret_cast<const guint8*>(stream.constData()));
    gsf_output_close(child);
    g_object_unref(child);
    gsf_output_close(GSF_OUTPUT(storage));
    g_object_unref(storage);
    g_object_unref(file);
    return path;
}

} // namespace duolex::test
