#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <zip.h>

namespace duolex::bench {
namespace {

void appendColumnLetters(std::string& out, int column)
{
    char letters[4];
    int length = 0;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters[length++] = char('A' + (c - 1) % 26);
    while (length > 0)
        out += letters[--length];
}

// Adds a part; the archive copies nothing until it is closed, so the text is
// handed over to libzip, which frees it then.
void addPart(zip_t* archive, const char* name, const std::string& content)
{
    void* copy = std::malloc(content.size());
    std::memcpy(copy, content.data(), content.size());
    zip_source_t* source = zip_source_buffer(archive, copy, content.size(), 1);
    zip_file_add(archive, name, source, ZIP_FL_OVERWRITE);
}

// BIFF records, little-endian.
struct Biff {
    std::string data;
    void u8(unsigned v) { data += char(v & 0xFF); }
    void u16(unsigned v) { u8(v); u8(v >> 8); }
    void u32(std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    void f64(double v) { char b[8]; std::memcpy(b, &v, 8); data.append(b, 8); }
    void record(unsigned id, const std::string& body) { u16(id); u16(unsigned(body.size())); data += body; }
};

std::string bofBody(unsigned type)
{
    Biff body;
    body.u16(0x0600);
    body.u16(type);
    body.data.append(12, '\0');
    return body.data;
}

} // namespace

void writeGeneratedXls(const QString& path, int rows, int columns)
{
    std::vector<std::string> texts;
    Biff cells;
    long long index = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c, ++index) {
            Biff body;
            body.u16(unsigned(r));
            body.u16(unsigned(c));
            body.u16(15);
            if (index % 3 == 0) {
                body.u32(std::uint32_t(texts.size()));
                texts.push_back("text " + std::to_string(r + 1) + "-" + std::to_string(c + 1));
                cells.record(0x00FD, body.data);
            } else if (index % 3 == 1) {
                body.u32((std::uint32_t((r + 1) * (c + 1)) << 2) | 2);
                cells.record(0x027E, body.data);
            } else {
                body.f64((r + 1) * 0.37 + (c + 1) / 7.0);
                cells.record(0x0203, body.data);
            }
        }
    }

    Biff globals;
    globals.record(0x0809, bofBody(0x0005));
    Biff codePage;
    codePage.u16(1200);
    globals.record(0x0042, codePage.data);
    for (int i = 0; i < 16; ++i)
        globals.record(0x00E0, std::string(20, '\0'));
    // The table in records of at most 8224 bytes, each further one a CONTINUE.
    Biff table;
    table.u32(std::uint32_t(texts.size()));
    table.u32(std::uint32_t(texts.size()));
    unsigned id = 0x00FC;
    for (const std::string& text : texts) {
        if (table.data.size() + 3 + text.size() > 8224) {
            globals.record(id, table.data);
            table.data.clear();
            id = 0x003C;
        }
        table.u16(unsigned(text.size()));
        table.u8(0);
        table.data += text;
    }
    globals.record(id, table.data);
    const std::size_t offsetField = globals.data.size() + 4;
    globals.record(0x0085, std::string("\0\0\0\0\0\0\x04\0Data", 12));
    globals.record(0x000A, {});
    Biff offset;
    offset.u32(std::uint32_t(globals.data.size()));
    globals.data.replace(offsetField, 4, offset.data);

    std::string stream = globals.data;
    Biff sheet;
    sheet.record(0x0809, bofBody(0x0010));
    stream += sheet.data + cells.data;
    Biff end;
    end.record(0x000A, {});
    stream += end.data;

    QFile::remove(path);
    GsfOutput* file = gsf_output_stdio_new(QFile::encodeName(path).constData(), nullptr);
    GsfOutfile* storage = gsf_outfile_msole_new(file);
    GsfOutput* child = gsf_outfile_new_child(storage, "Workbook", FALSE);
    gsf_output_write(child, stream.size(), reinterpret_cast<const guint8*>(stream.data()));
    gsf_output_close(child);
    g_object_unref(child);
    gsf_output_close(GSF_OUTPUT(storage));
    g_object_unref(storage);
    g_object_unref(file);
}

void writeGeneratedXlsx(const QString& path, int rows, int columns, int differ)
{
    std::vector<long long> sourceRows(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r)
        sourceRows[std::size_t(r)] = r + 1;
    writeRowsXlsx(path, sourceRows, columns, differ);
}

void writeRowsXlsx(const QString& path, const std::vector<long long>& sourceRows, int columns, int differ)
{
    const int rows = int(sourceRows.size());
    std::string sheet;
    std::string strings;
    sheet.reserve(std::size_t(rows) * std::size_t(columns) * 32);
    sheet += R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
             R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    int stringCount = 0;
    long long index = 0;
    for (int r = 1; r <= rows; ++r) {
        sheet += "<row r=\"" + std::to_string(r) + "\">";
        // The row's values are those of its source row, wherever it stands.
        const long long source = sourceRows[std::size_t(r - 1)];
        index = (source - 1) * columns;
        for (int c = 1; c <= columns; ++c, ++index) {
            const bool changed = differ > 0 && index % differ == differ / 2;
            std::string ref;
            appendColumnLetters(ref, c);
            ref += std::to_string(r);
            if (index % 3 == 0) {
                strings += "<si><t>text " + std::to_string(source) + "-" + std::to_string(c) + (changed ? " changed" : "") + "</t></si>";
                sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(stringCount++) + "</v></c>";
            } else {
                char number[32];
                const double value =
                    (index % 3 == 1 ? double(source * c) : double(source) * 0.37 + c / 7.0) + (changed ? 1 : 0);
                std::snprintf(number, sizeof number, "%.15g", value);
                sheet += "<c r=\"" + ref + "\"><v>" + number + "</v></c>";
            }
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    const std::string sst = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                            R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" uniqueCount=")"
                            + std::to_string(stringCount) + "\">" + strings + "</sst>";

    QFile::remove(path);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    addPart(archive, "[Content_Types].xml",
            R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
            R"(<Default Extension="xml" ContentType="application/xml"/>)"
            R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>)");
    addPart(archive, "_rels/.rels",
            R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
    addPart(archive, "xl/workbook.xml",
            R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
            R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>)");
    addPart(archive, "xl/_rels/workbook.xml.rels",
            R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
            R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)");
    addPart(archive, "xl/sharedStrings.xml", sst);
    addPart(archive, "xl/worksheets/sheet1.xml", sheet);
    zip_close(archive);
}

QString generatedXlsx(const QString& name, int rows, int columns, int differ)
{
    const QString folder = QDir::current().filePath(QStringLiteral("bench-data"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    if (!QFileInfo::exists(path)) {
        std::printf("generating %s (%d rows x %d columns)...\n", qPrintable(path), rows, columns);
        writeGeneratedXlsx(path, rows, columns, differ);
    }
    return path;
}

QString generatedRowsXlsx(const QString& name, const std::vector<long long>& sourceRows, int columns, int differ)
{
    const QString folder = QDir::current().filePath(QStringLiteral("bench-data"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    if (!QFileInfo::exists(path)) {
        std::printf("generating %s (%zu rows x %d columns)...\n", qPrintable(path), sourceRows.size(), columns);
        writeRowsXlsx(path, sourceRows, columns, differ);
    }
    return path;
}

QString generatedXls(const QString& name, int rows, int columns)
{
    const QString folder = QDir::current().filePath(QStringLiteral("bench-data"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    if (!QFileInfo::exists(path)) {
        std::printf("generating %s (%d rows x %d columns)...\n", qPrintable(path), rows, columns);
        writeGeneratedXls(path, rows, columns);
    }
    return path;
}

double peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace duolex::bench
