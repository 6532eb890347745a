#include "workbook/zip_archive.h"

#include "common/failure.h"
#include "workbook/reader_limits.h"

#include <algorithm>

#include <QFile>
#include <zip.h>

namespace duolex {
namespace {

QString partName(std::string_view name)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QString describeZipError(int code)
{
    switch (code) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("the file is truncated or damaged");
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_EOF:
        return QStringLiteral("the file is truncated or damaged");
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP:
        return QStringLiteral("the workbook is password-protected");
    case ZIP_ER_MEMORY:
        return QStringLiteral("there is not enough memory to read it");
    default: {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return QStringLiteral("it cannot be read (%1)").arg(text);
    }
    }
}

class ZipPartSource final : public ByteSource {
public:
    ZipPartSource(zip_file_t* file, QString name, std::uint64_t packedBytes)
        : file_(file), name_(std::move(name)), packedBytes_(std::max<std::uint64_t>(packedBytes, 1))
    {
    }
    ~ZipPartSource() override { zip_fclose(file_); }

    std::size_t read(char* buffer, std::size_t capacity) override
    {
        const zip_int64_t count = zip_fread(file_, buffer, capacity);
        if (count < 0) {
            const int code = zip_error_code_zip(zip_file_get_error(file_));
            throw Failure(QStringLiteral("the part %1 cannot be unpacked: %2").arg(name_, describeZipError(code)));
        }
        total_ += std::uint64_t(count);
        if (total_ > kMaxPartBytes)
            throw Failure(QStringLiteral("the part %1 unpacks to more than %2 MB, more than any workbook needs")
                              .arg(name_)
                              .arg(kMaxPartBytes >> 20));
        if (total_ > kInflationCheckBytes && total_ / packedBytes_ > kMaxInflationRatio)
            throw Failure(QStringLiteral("the part %1 unpacks to more than %2 times its packed size, as a zip bomb does")
                              .arg(name_)
                              .arg(kMaxInflationRatio));
        return std::size_t(count);
    }

private:
    zip_file_t* file_;
    QString name_;
    std::uint64_t packedBytes_;
    std::uint64_t total_ = 0;
};

} // namespace

ZipArchive::ZipArchive(const QString& path)
{
    int code = 0;
    archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive_)
        throw Failure(describeZipError(code));
}

ZipArchive::~ZipArchive()
{
    if (archive_)
        zip_discard(archive_); // read-only: nothing to write back
}

std::optional<unsigned long long> ZipArchive::locate(std::string_view name) const
{
    const std::string key(name);
    zip_int64_t index = zip_name_locate(archive_, key.c_str(), 0);
    if (index < 0)
        index = zip_name_locate(archive_, key.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        return std::nullopt;
    return static_cast<unsigned long long>(index);
}

bool ZipArchive::contains(std::string_view name) const { return locate(name).has_value(); }

std::unique_ptr<ByteSource> ZipArchive::open(std::string_view name) const
{
    const auto index = locate(name);
    if (!index)
        throw Failure(QStringLiteral("the part %1 is missing").arg(partName(name)));
    zip_file_t* file = zip_fopen_index(archive_, *index, 0);
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(archive_));
        throw Failure(QStringLiteral("the part %1 cannot be unpacked: %2").arg(partName(name), describeZipError(code)));
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    const std::uint64_t packed =
        zip_stat_index(archive_, *index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
    return std::make_unique<ZipPartSource>(file, partName(name), packed);
}

std::string ZipArchive::readAll(std::string_view name, std::size_t limit) const
{
    auto source = open(name);
    std::string data;
    char buffer[16384];
    while (data.size() < limit) {
        const std::size_t count = source->read(buffer, std::min(sizeof buffer, limit - data.size()));
        if (count == 0)
            break;
        data.append(buffer, count);
    }
    return data;
}

} // namespace duolex
