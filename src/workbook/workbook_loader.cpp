#include "workbook/workbook_loader.h"

#include "common/failure.h"
#include "common/file_names.h"
#include "workbook/crypto/biff_decryption.h"
#include "workbook/crypto/ods_decryption.h"
#include "workbook/crypto/ooxml_decryption.h"
#include "workbook/csv/csv_reader.h"
#include "workbook/libreoffice_converter.h"
#include "workbook/ods/ods_reader.h"
#include "workbook/ole_storage.h"
#include "workbook/reader_limits.h"
#include "workbook/xls/xls_reader.h"
#include "workbook/xlsx/xlsx_reader.h"
#include "workbook/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace duolex {
namespace {

constexpr char kOleMagic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
// Characters of a reader's own message kept in "Cannot open ...".
constexpr qsizetype kReaderMessageLimit = 250;

class FileSource final : public ByteSource {
public:
    explicit FileSource(QFile& file) : file_(file) {}
    std::size_t read(char* buffer, std::size_t capacity) override
    {
        const qint64 count = file_.read(buffer, qint64(capacity));
        if (count < 0)
            throw Failure(QStringLiteral("it cannot be read (%1)").arg(file_.errorString()));
        return std::size_t(count);
    }

private:
    QFile& file_;
};

// Manifests list every entry of a package: a few kilobytes.
constexpr std::size_t kMaxManifestBytes = 16 << 20;
// An encryption header is a few hundred bytes (agile: some XML).
constexpr qint64 kMaxEncryptionInfoBytes = 1 << 20;

void readOdsPackage(const QString& path, const ZipArchive& archive, WorkbookData& workbook,
                    const PasswordProvider& passwords)
{
    if (archive.contains("META-INF/manifest.xml")) {
        const std::string manifest = archive.readAll("META-INF/manifest.xml", kMaxManifestBytes);
        if (manifest.find("encryption-data") != std::string::npos) {
            crypto::OdsDecryption decryption(manifest);
            if (decryption.encrypted()) {
                if (!decryption.isEncrypted("content.xml"))
                    throw Failure(QStringLiteral("its manifest encrypts some parts but not content.xml, as no "
                                                 "spreadsheet program writes"));
                crypto::unlock(path, nullptr, passwords, [&](const QString& password) {
                    return decryption.tryPassword(archive, "content.xml", password);
                });
                readOds(archive, workbook, &decryption);
                return;
            }
        }
    }
    readOds(archive, workbook);
}

// Whether the manifest's entry for the package itself ("/") has the
// spreadsheet type; an embedded spreadsheet object of another document does
// not make it one.
bool manifestNamesSpreadsheet(const std::string& manifest)
{
    const std::size_t root = manifest.find("full-path=\"/\"");
    if (root == std::string::npos)
        return false;
    const std::size_t begin = manifest.rfind('<', root);
    const std::size_t end = manifest.find('>', root);
    if (begin == std::string::npos || end == std::string::npos)
        return false;
    return manifest.substr(begin, end - begin).find("\"application/vnd.oasis.opendocument.spreadsheet\"")
        != std::string::npos;
}

void readZipArchive(const QString& path, const ZipArchive& archive, WorkbookData& workbook,
                    const PasswordProvider& passwords)
{
    if (archive.contains("mimetype")) {
        const std::string type = archive.readAll("mimetype", 256);
        if (type.rfind("application/vnd.oasis.opendocument.spreadsheet", 0) != 0)
            throw Failure(QStringLiteral("it is an OpenDocument file, but not a spreadsheet"));
        readOdsPackage(path, archive, workbook, passwords);
        return;
    }
    if (archive.contains("[Content_Types].xml")) {
        // The workbook part's content type tells a workbook from a binary one
        // or another Office document.
        readXlsx(archive, workbook);
        return;
    }
    // An OpenDocument package stored without its mimetype entry still names
    // its type in the manifest, as spreadsheet programs that open it read it.
    if (archive.contains("META-INF/manifest.xml") && archive.contains("content.xml")) {
        if (!manifestNamesSpreadsheet(archive.readAll("META-INF/manifest.xml", kMaxManifestBytes)))
            throw Failure(QStringLiteral("it is an OpenDocument file, but not a spreadsheet"));
        readOdsPackage(path, archive, workbook, passwords);
        return;
    }
    throw Failure(QStringLiteral("it is a zip archive, not a workbook"));
}

void readZipPackage(const QString& path, WorkbookData& workbook, const PasswordProvider& passwords = {})
{
    ZipArchive archive(path);
    readZipArchive(path, archive, workbook, passwords);
}

// The name Excel gives the one sheet of an Excel 2.x to 4.0 file: the file's.
QString bookName(const QString& path)
{
    return QFileInfo(path).completeBaseName().left(31);
}

// An Office Open XML package encrypted into a compound document. It is
// decrypted in memory and read from there.
void readEncryptedPackage(const QString& path, const OleStorage& storage, WorkbookData& workbook,
                          const PasswordProvider& passwords)
{
    if (!storage.hasStream("EncryptionInfo") || !storage.hasStream("EncryptedPackage"))
        throw Failure(QStringLiteral("it is an encrypted Office document without its %1 stream")
                          .arg(storage.hasStream("EncryptionInfo") ? QStringLiteral("EncryptedPackage")
                                                                    : QStringLiteral("EncryptionInfo")));
    const crypto::OoxmlDecryption decryption(storage.readStream("EncryptionInfo", kMaxEncryptionInfoBytes));
    std::optional<crypto::SecretBytes> key;
    crypto::unlock(path, crypto::kExcelDefaultPassword, passwords, [&](const QString& password) {
        key = decryption.keyFor(password);
        return key.has_value();
    });
    const crypto::SecretBytes package =
        decryption.decryptPackage(*key, storage.readStream("EncryptedPackage", kMaxPartBytes));
    const ZipArchive archive(package.data(), package.size());
    if (archive.contains("mimetype"))
        throw Failure(QStringLiteral("its encrypted package is not an Office Open XML workbook"));
    readZipArchive(path, archive, workbook, {});
}

// A workbook stream with a FILEPASS record is decrypted whole before it is read.
void readWorkbookStream(const QString& path, QByteArray stream, WorkbookData& workbook,
                        const PasswordProvider& passwords)
{
    bool decrypted = false;
    // Excel 5 and later (BOF 0x0809, version 0x0500 or 0x0600) encrypt as the
    // format documents; older files' FILEPASS is left to the reader, which
    // refuses it.
    const bool excel5 = stream.size() >= 8 && stream.startsWith(QByteArray("\x09\x08", 2)) && std::uint8_t(stream[4]) == 0x00
                     && (std::uint8_t(stream[5]) == 0x05 || std::uint8_t(stream[5]) == 0x06);
    if (const auto filePass = excel5 ? crypto::findFilePass(stream) : std::nullopt) {
        const bool biff8 = std::uint8_t(stream[5]) == 0x06;
        crypto::BiffDecryption decryption(*filePass, biff8);
        crypto::unlock(path, crypto::kExcelDefaultPassword, passwords,
                       [&](const QString& password) { return decryption.tryPassword(password); });
        stream = decryption.decryptStream(stream);
        decrypted = true;
    }
    readXls(stream, bookName(path), workbook, decrypted);
}

void readCompoundDocument(const QString& path, WorkbookData& workbook, const PasswordProvider& passwords)
{
    OleStorage storage(path);
    if (storage.hasStream("EncryptedPackage") || storage.hasStream("EncryptionInfo"))
        return readEncryptedPackage(path, storage, workbook, passwords);
    // Excel 97 and later read the Workbook stream; a file that also keeps an
    // Excel 5/95 copy (Book) for older programs holds both.
    for (const char* stream : {"Workbook", "Book"}) {
        if (storage.hasStream(stream)) {
            readWorkbookStream(path, storage.readStream(stream, kMaxPartBytes), workbook, passwords);
            workbook.setGridSize(65536, 256);
            return;
        }
    }
    throw Failure(QStringLiteral("it is an Office document, but not a workbook"));
}

void readMarkup(QFile& file, const QByteArray& head, WorkbookData& workbook)
{
    if (head.contains("urn:oasis:names:tc:opendocument:xmlns:office:1.0")) {
        file.seek(0);
        FileSource source(file);
        readFlatOds(source, workbook);
        return;
    }
    if (head.contains("urn:schemas-microsoft-com:office:spreadsheet"))
        throw NeedsLibreOffice(QStringLiteral("Excel 2003 XML spreadsheet"));
    const QByteArray lower = head.toLower();
    if (lower.contains("<html") || lower.contains("<table"))
        throw NeedsLibreOffice(QStringLiteral("web page (HTML)"));
    throw Failure(QStringLiteral("it is a markup document, not a workbook"));
}

// The file the user named, opened for reading once it is known to be a
// regular file: a named pipe, device or socket is refused by its type at
// once instead of blocking in open() or read(). The name may be one that Qt
// could not decode (see fileNameOnDisk); the readers that open the file by a
// path of their own are then given this descriptor's path in /proc.
class NamedFile {
public:
    explicit NamedFile(const QString& path) : onDisk_(fileNameOnDisk(path))
    {
        struct stat status {};
        if (::stat(onDisk_.constData(), &status) != 0)
            throw Failure(errno == ENOENT || errno == ENOTDIR ? QStringLiteral("there is no such file")
                                                              : unreadable(errno));
        refuseUnlessRegular(status.st_mode);
        // Not blocking, should it have become a pipe since.
        const int descriptor = ::open(onDisk_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            throw Failure(unreadable(errno));
        if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(descriptor);
            refuseUnlessRegular(status.st_mode);
        }
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
        if (!file_.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(descriptor);
            throw Failure(QStringLiteral("it cannot be read (%1)").arg(file_.errorString()));
        }
        readablePath_ = onDisk_ == QFile::encodeName(path)
                            ? path
                            : QStringLiteral("/proc/self/fd/%1").arg(descriptor);
    }

    QFile& file() { return file_; }
    // A path by which the file opens, for readers that open it themselves.
    const QString& readablePath() const { return readablePath_; }

private:
    static QString unreadable(int error)
    {
        return QStringLiteral("it cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    }

    static void refuseUnlessRegular(mode_t mode)
    {
        if (S_ISREG(mode))
            return;
        if (S_ISDIR(mode))
            throw Failure(QStringLiteral("it is a folder, not a file"));
        throw Failure(QStringLiteral("it is %1, not a regular file")
                          .arg(S_ISFIFO(mode)                   ? QStringLiteral("a named pipe")
                               : S_ISSOCK(mode)                 ? QStringLiteral("a socket")
                               : S_ISCHR(mode) || S_ISBLK(mode) ? QStringLiteral("a device")
                                                                : QStringLiteral("something else")));
    }

    QByteArray onDisk_;
    QFile file_;
    QString readablePath_;
};

void readByContent(const QString& path, WorkbookData& workbook, const PasswordProvider& passwords)
{
    NamedFile named(path);
    QFile& file = named.file();
    if (file.size() == 0)
        throw Failure(QStringLiteral("the file is empty"));
    const QByteArray head = file.read(4096);
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();

    if (head.startsWith(QByteArray(kOleMagic, 8)))
        return readCompoundDocument(named.readablePath(), workbook, passwords);
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return readZipPackage(named.readablePath(), workbook, passwords);
    if (looksLikeBiffStream(head)) {
        // Excel 2.x to 4.0 wrote the workbook stream bare, outside any container.
        if (file.size() > qint64(kMaxPartBytes))
            throw Failure(QStringLiteral("it is larger than any workbook needs"));
        file.seek(0);
        readXls(file.readAll(), bookName(path), workbook);
        workbook.setGridSize(65536, 256);
        return;
    }
    if (suffix == QLatin1String("csv")) {
        file.seek(0);
        return readCsv(file, info.completeBaseName().left(31), workbook);
    }
    if (const QString format = libreOfficeFormatName(suffix); !format.isEmpty())
        throw NeedsLibreOffice(format);
    QByteArray start = head.left(512).trimmed();
    if (start.startsWith("\xEF\xBB\xBF"))
        start = start.mid(3).trimmed();
    if (start.startsWith('<'))
        return readMarkup(file, head, workbook);
    throw Failure(QStringLiteral("it is not a workbook in a format Duolex reads (xlsx, xlsm, xltx, xltm, xls, ods or csv)"));
}

// A format we have no reader for: LibreOffice converts a copy to xlsx in a
// private temporary folder, which is removed once the copy is read.
void readThroughLibreOffice(const QString& path, const NeedsLibreOffice& format, const LibreOffice& libreOffice,
                            WorkbookData& workbook)
{
    const QString program = libreOffice.find();
    if (program.isEmpty())
        throw Failure(format.description()
                      + QStringLiteral(", which Duolex opens through LibreOffice; install LibreOffice to compare it"));
    QTemporaryDir folder;
    if (!folder.isValid())
        throw Failure(QStringLiteral("no temporary folder can be made to convert it"));
    // A name Qt could not decode is reached through a link of a readable name.
    QString source = path;
    if (const QByteArray onDisk = fileNameOnDisk(path); onDisk != QFile::encodeName(path)) {
        const QDir links(folder.filePath(QStringLiteral("source")));
        source = links.filePath(QFileInfo(path).fileName());
        if (!links.mkpath(QStringLiteral(".")) ||
            ::symlink(onDisk.constData(), QFile::encodeName(source).constData()) != 0)
            throw Failure(QStringLiteral("it cannot be copied for LibreOffice to convert"));
    }
    readZipPackage(convertToXlsx(program, source, folder.path()), workbook);
}

} // namespace

std::shared_ptr<const WorkbookData> loadWorkbook(const QString& path, const PasswordProvider& passwords,
                                                 ReadOptions options, const LibreOffice& libreOffice)
{
    // The provider is asked about the path the caller named.
    const PasswordProvider asked =
        passwords ? PasswordProvider([&](const PasswordRequest& request) {
            return passwords(PasswordRequest{path, request.wrongBefore});
        })
                  : PasswordProvider();
    try {
        auto workbook = std::make_shared<WorkbookData>(options.formulas);
        try {
            readByContent(path, *workbook, asked);
        } catch (const NeedsLibreOffice& format) {
            workbook = std::make_shared<WorkbookData>(options.formulas);
            readThroughLibreOffice(path, format, libreOffice, *workbook);
        }
        return workbook;
    } catch (const PasswordRefused& refused) {
        throw PasswordRefused(QStringLiteral("Cannot open \"%1\": %2.")
                                  .arg(QDir::toNativeSeparators(path), refused.description()),
                              refused.wrong());
    } catch (const Failure& failure) {
        // What a reader says may quote the file (a sheet's or a part's name):
        // it is bounded and escaped like any quoted text.
        throw Failure(QStringLiteral("Cannot open \"%1\": %2.")
                          .arg(QDir::toNativeSeparators(path), quotedText(failure.description(), kReaderMessageLimit)));
    } catch (const std::bad_alloc&) {
        // Not a failure of the file: it ends the run, naming what it was doing.
        throw OutOfMemory(QStringLiteral("Cannot open \"%1\": there is not enough memory to read it.")
                              .arg(QDir::toNativeSeparators(path)));
    }
}

} // namespace duolex
