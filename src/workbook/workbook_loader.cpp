#include "workbook/workbook_loader.h"

#include "common/failure.h"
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

namespace duolex {
namespace {

constexpr char kOleMagic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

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

void readZipPackage(const QString& path, WorkbookData& workbook)
{
    ZipArchive archive(path);
    if (archive.contains("mimetype")) {
        const std::string type = archive.readAll("mimetype", 256);
        if (type.rfind("application/vnd.oasis.opendocument.spreadsheet", 0) != 0)
            throw Failure(QStringLiteral("it is an OpenDocument file, but not a spreadsheet"));
        readOds(archive, workbook);
        return;
    }
    if (archive.contains("[Content_Types].xml")) {
        const std::string types = archive.readAll("[Content_Types].xml");
        if (types.find("ms-excel.sheet.binary") != std::string::npos)
            throw NeedsLibreOffice(QStringLiteral("Excel binary workbook (.xlsb)"));
        if (types.find("spreadsheetml") == std::string::npos && types.find("ms-excel") == std::string::npos)
            throw Failure(QStringLiteral("it is an Office document, but not a workbook"));
        readXlsx(archive, workbook);
        return;
    }
    throw Failure(QStringLiteral("it is a zip archive, not a workbook"));
}

// The name Excel gives the one sheet of an Excel 2.x to 4.0 file: the file's.
QString bookName(const QString& path)
{
    return QFileInfo(path).completeBaseName().left(31);
}

void readCompoundDocument(const QString& path, WorkbookData& workbook)
{
    OleStorage storage(path);
    if (storage.hasStream("EncryptedPackage") || storage.hasStream("EncryptionInfo"))
        throw Failure(QStringLiteral("the workbook is password-protected"));
    // Excel 97 and later read the Workbook stream; a file that also keeps an
    // Excel 5/95 copy (Book) for older programs holds both.
    for (const char* stream : {"Workbook", "Book"}) {
        if (storage.hasStream(stream)) {
            readXls(storage.readStream(stream, kMaxPartBytes), bookName(path), workbook);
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

void readByContent(const QString& path, WorkbookData& workbook)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw Failure(QStringLiteral("there is no such file"));
    if (info.isDir())
        throw Failure(QStringLiteral("it is a folder, not a file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("it cannot be read (%1)").arg(file.errorString()));
    if (file.size() == 0)
        throw Failure(QStringLiteral("the file is empty"));
    const QByteArray head = file.read(4096);
    const QString suffix = info.suffix().toLower();

    if (head.startsWith(QByteArray(kOleMagic, 8)))
        return readCompoundDocument(path, workbook);
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return readZipPackage(path, workbook);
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
        const QByteArray data = file.readAll();
        return readCsv(data, info.completeBaseName().left(31), workbook);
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
void readThroughLibreOffice(const QString& path, const NeedsLibreOffice& format, WorkbookData& workbook)
{
    const QString program = libreOfficeProgram();
    if (program.isEmpty())
        throw Failure(format.description()
                      + QStringLiteral(", which Duolex opens through LibreOffice; install LibreOffice to compare it"));
    QTemporaryDir folder;
    if (!folder.isValid())
        throw Failure(QStringLiteral("no temporary folder can be made to convert it"));
    readZipPackage(convertToXlsx(program, path, folder.path()), workbook);
}

} // namespace

std::shared_ptr<const WorkbookData> loadWorkbook(const QString& path)
{
    try {
        auto workbook = std::make_shared<WorkbookData>();
        try {
            readByContent(path, *workbook);
        } catch (const NeedsLibreOffice& format) {
            workbook = std::make_shared<WorkbookData>();
            readThroughLibreOffice(path, format, *workbook);
        }
        return workbook;
    } catch (const Failure& failure) {
        throw Failure(QStringLiteral("Cannot open \"%1\": %2.").arg(QDir::toNativeSeparators(path), failure.description()));
    } catch (const std::bad_alloc&) {
        throw Failure(QStringLiteral("Cannot open \"%1\": there is not enough memory to read it.")
                          .arg(QDir::toNativeSeparators(path)));
    }
}

} // namespace duolex
