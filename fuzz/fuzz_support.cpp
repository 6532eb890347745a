/*
 * Helpers that every harness shares: a one-time process setup, and ways to hand an input to
 * loaders that want a file path. inputFile writes the raw bytes to one file per process, and
 * pieces splits an input at zero bytes into parts. packageFile builds a stored zip of named parts
 * at that same path, so each input overwrites the previous input's file.
 */
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <unistd.h>
#include <zip.h>

namespace duolex::fuzz {

void initialize()
{
    // These are static because QCoreApplication keeps references to argc and argv, so both must
    // outlive it; the static application is built once and lasts until exit.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    setenv("PATH", "", 1);
    static QCoreApplication application(argc, argv);
}

QString inputFile(const std::uint8_t* data, std::size_t size, const char* extension)
{
    // Where /dev/shm exists, the file written for every input stays in memory; otherwise it goes
    // to the system temp folder.
    const QString folder = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    // The process id in the name keeps parallel fuzzing processes from writing each other's file.
    const QString path =
        QStringLiteral("%1/duolex-fuzz-%2.%3").arg(folder).arg(getpid()).arg(QLatin1String(extension));
    QFile file(path);
    // It aborts instead of throwing, because the harnesses catch Failure and would hide a harness
    // that cannot write its input.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
    return path;
}

std::vector<std::string_view> pieces(const std::uint8_t* data, std::size_t size, std::size_t count)
{
    std::vector<std::string_view> result;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    // Cuts at most count − 1 times, and the last piece keeps the rest, zero bytes included:
    // "a\0b\0c" with count 2 gives "a" and "b\0c".
    while (result.size() + 1 < count) {
        const std::size_t end = all.find('\0', start);
        if (end == std::string_view::npos)
            break;
        result.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    result.push_back(start <= all.size() ? all.substr(start) : std::string_view());
    // Pads with empty views when there are too few zero bytes: "a" with count 3 gives "a", "", "".
    result.resize(count);
    return result;
}

QString packageFile(const std::vector<Part>& parts, const char* extension)
{
    // Writing zero bytes truncates the shared file and yields its path; ZIP_TRUNCATE then rebuilds
    // the archive there.
    const QString path = inputFile(nullptr, 0, extension);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        std::abort();
    for (const Part& part : parts) {
        // With freep 0 the buffer source does not copy, so part.bytes must stay valid until
        // zip_close writes the archive.
        zip_source_t* source = zip_source_buffer(archive, part.bytes.data(), part.bytes.size(), 0);
        const zip_int64_t index = source ? zip_file_add(archive, part.name, source, ZIP_FL_OVERWRITE) : -1;
        if (index < 0)
            std::abort();
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0)
        std::abort();
    return path;
}

} // namespace duolex::fuzz

// Every harness starts this way.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    duolex::fuzz::initialize();
    return 0;
}
