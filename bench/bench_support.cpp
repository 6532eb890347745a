/*
 * Builds the synthetic workbooks the benchmarks compare, and measures the cost of only reading
 * them. One cell pattern, driven by a running cell index, is written three ways: xlsx and ods as
 * XML parts zipped with libzip, and xls as BIFF records in a compound file through libgsf. Each
 * generated* wrapper makes its file once under bench-data in the current directory and reuses it
 * afterwards. unpackAndParseSeconds times the reading floor: it unpacks each workbook's cell parts
 * and runs expat over them with no handlers, one thread per workbook. secondsOf and peakMemoryMb
 * supply the time and memory figures.
 */
#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>
#include <expat.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-utils.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <zip.h>

namespace duolex::bench {
namespace {

// Column numbers are bijective base 26, so there is no zero digit. For example, 28 gives 'B' (27 %
// 26 = 1); then c = 27 / 26 = 1 gives 'A', and reversing yields "AB". The four-letter buffer
// covers columns up to ZZZZ.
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
    // Parts are indexed in the order they are added; writeGeneratedOds relies on this when it
    // takes index 0 to be mimetype. ZIP_FL_OVERWRITE replaces an earlier part of the same name.
    zip_file_add(archive, name, source, ZIP_FL_OVERWRITE);
}

// BIFF records, little-endian.
struct Biff {
    // Raw bytes of one record body or of a whole stream; both use the same helpers.
    std::string data;
    void u8(unsigned v) { data += char(v & 0xFF); }
    void u16(unsigned v) { u8(v); u8(v >> 8); }
    void u32(std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    void f64(double v) { char b[8]; std::memcpy(b, &v, 8); data.append(b, 8); }
    // The header is the id and the body length, each 16 bits, so a body must stay under 65536
    // bytes.
    void record(unsigned id, const std::string& body) { u16(id); u16(unsigned(body.size())); data += body; }
};

// A BOF body: 0x0600 marks BIFF8, then the substream type, padded to 16 bytes with zeros.
std::string bofBody(unsigned type)
{
    Biff body;
    body.u16(0x0600);
    body.u16(type);
    body.data.append(12, '\0');
    return body.data;
}

} // namespace

void writeGeneratedXls(const QString& path, int rows, int columns, int differ, int sheets)
{
    std::vector<std::string> texts;
    std::vector<Biff> sheetCells(std::size_t(std::max(sheets, 1)));
    // The index runs on across sheets, so the three-way cell cycle and the differ pattern continue
    // from one sheet into the next.
    long long index = 0;
    for (Biff& cells : sheetCells) {
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c, ++index) {
                // With differ 10, cells 5, 15, 25 and so on change, which is one cell in ten;
                // differ 0 changes none.
                const bool changed = differ > 0 && index % differ == differ / 2;
                Biff body;
                body.u16(unsigned(r));
                body.u16(unsigned(c));
                // The format index 15 is the last of the 16 XF records written into the globals
                // below.
                body.u16(15);
                if (index % 3 == 0) {
                    // A LABELSST body ends in the text's position in the shared-string table.
                    // Every text is distinct, so the position is simply the count so far.
                    body.u32(std::uint32_t(texts.size()));
                    texts.push_back("text " + std::to_string(r + 1) + "-" + std::to_string(c + 1)
                                    + (changed ? " changed" : ""));
                    cells.record(0x00FD, body.data);
                } else if (index % 3 == 1) {
                    // An RK value: the integer shifted left by two, with bit 1 set to mark an
                    // integer and bit 0 clear for no division by 100. For row 0, column 1 the
                    // value (1)(2) = 2 becomes (2 << 2) | 2 = 10.
                    body.u32((std::uint32_t((r + 1) * (c + 1) + (changed ? 1 : 0)) << 2) | 2);
                    cells.record(0x027E, body.data);
                } else {
                    // The fractional cells go in NUMBER records as the raw 8-byte double.
                    body.f64((r + 1) * 0.37 + (c + 1) / 7.0 + (changed ? 1 : 0));
                    cells.record(0x0203, body.data);
                }
            }
        }
    }

    Biff globals;
    globals.record(0x0809, bofBody(0x0005));
    Biff codePage;
    codePage.u16(1200);
    // Code page 1200 declares UTF-16, but the texts are written with flag 0, which stores them
    // compressed as one byte per character.
    globals.record(0x0042, codePage.data);
    for (int i = 0; i < 16; ++i)
        globals.record(0x00E0, std::string(20, '\0'));
    // The table in records of at most 8224 bytes, each further one a CONTINUE.
    Biff table;
    // The total and unique counts are equal because no text repeats.
    table.u32(std::uint32_t(texts.size()));
    table.u32(std::uint32_t(texts.size()));
    unsigned id = 0x00FC;
    for (const std::string& text : texts) {
        // Three bytes per entry cover the 16-bit length and the flag byte. A text is never split:
        // once it would pass 8224 bytes, the record is flushed, and every later chunk goes out as
        // a CONTINUE (0x003C).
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
    std::vector<std::size_t> offsetFields;
    for (std::size_t k = 0; k < sheetCells.size(); ++k) {
        const std::string name = sheetCells.size() == 1 ? "Data" : "Data " + std::to_string(k + 1);
        // This is where the BOUNDSHEET's stream offset will sit: 4 bytes of record header past the
        // record's start. The offset is not known until the globals are complete.
        offsetFields.push_back(globals.data.size() + 4);
        Biff sheet;
        // The placeholder offset, patched in the loop below.
        sheet.u32(0);
        sheet.u16(0);
        // The name's length in one byte and flag 0 for 8-bit characters, so a name must stay under
        // 256 characters.
        sheet.u8(unsigned(name.size()));
        sheet.u8(0);
        sheet.data += name;
        globals.record(0x0085, sheet.data);
    }
    globals.record(0x000A, {});

    std::string stream = globals.data;
    for (std::size_t k = 0; k < sheetCells.size(); ++k) {
        Biff offset;
        // The offset is the position of this sheet's BOF in the stream. Patching only replaces 4
        // bytes with 4, so offsets recorded for earlier sheets stay valid.
        offset.u32(std::uint32_t(stream.size()));
        stream.replace(offsetFields[k], 4, offset.data);
        Biff sheet;
        sheet.record(0x0809, bofBody(0x0010));
        stream += sheet.data + sheetCells[k].data;
        Biff end;
        end.record(0x000A, {});
        stream += end.data;
    }

    // Removing first ensures no stale workbook is left behind.
    QFile::remove(path);
    GsfOutput* file = gsf_output_stdio_new(QFile::encodeName(path).constData(), nullptr);
    GsfOutfile* storage = gsf_outfile_msole_new(file);
    GsfOutput* child = gsf_outfile_new_child(storage, "Workbook", FALSE);
    gsf_output_write(child, stream.size(), reinterpret_cast<const guint8*>(stream.data()));
    gsf_output_close(child);
    g_object_unref(child);
    // Closing the storage writes the compound file's directory and allocation tables, after its
    // child has been closed.
    gsf_output_close(GSF_OUTPUT(storage));
    g_object_unref(storage);
    g_object_unref(file);
}

void writeGeneratedOds(const QString& path, int rows, int columns, int differ)
{
    std::string content;
    // The reserve assumes about 120 bytes per cell of markup.
    content.reserve(std::size_t(rows) * std::size_t(columns) * 120);
    content += R"(<?xml version="1.0" encoding="UTF-8"?>)"
               R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
               R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
               R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
               R"(xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" office:version="1.3">)"
               R"(<office:body><office:spreadsheet><table:table table:name="Data">)";
    // A single column element, repeated, declares every column.
    content += "<table:table-column table:number-columns-repeated=\"" + std::to_string(columns) + "\"/>";
    long long index = 0;
    for (int r = 1; r <= rows; ++r) {
        content += "<table:table-row>";
        // Rows and columns count from 1 here, so r * c and r * 0.37 + c / 7.0 give the same values
        // as the 0-based xls writer's (r + 1) and (c + 1).
        for (int c = 1; c <= columns; ++c, ++index) {
            const bool changed = differ > 0 && index % differ == differ / 2;
            if (index % 3 == 0) {
                content += R"(<table:table-cell office:value-type="string" calcext:value-type="string"><text:p>text )"
                    + std::to_string(r) + "-" + std::to_string(c) + (changed ? " changed" : "") + "</text:p></table:table-cell>";
            } else {
                char number[32];
                const double value = (index % 3 == 1 ? double(r * c) : r * 0.37 + c / 7.0) + (changed ? 1 : 0);
                // %.15g writes at most 15 significant digits, and the same string fills both the
                // value attribute and the paragraph, so the two always agree.
                std::snprintf(number, sizeof number, "%.15g", value);
                content += R"(<table:table-cell office:value-type="float" office:value=")" + std::string(number)
                    + R"(" calcext:value-type="float"><text:p>)" + number + "</text:p></table:table-cell>";
            }
        }
        content += "</table:table-row>";
    }
    content += "</table:table></office:spreadsheet></office:body></office:document-content>";

    QFile::remove(path);
    int error = 0;
    // ZIP_TRUNCATE starts an empty archive even if the file reappeared after the removal above.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // The type first and stored, as the format asks.
    addPart(archive, "mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    // Index 0 is the mimetype part because it was added first.
    zip_set_file_compression(archive, 0, ZIP_CM_STORE, 0);
    addPart(archive, "META-INF/manifest.xml",
            R"(<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">)"
            R"(<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>)"
            R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/></manifest:manifest>)");
    addPart(archive, "content.xml", content);
    zip_close(archive);
}

void writeGeneratedXlsx(const QString& path, int rows, int columns, int differ)
{
    // The identity mapping, row r taking source r, yields the plain generated workbook.
    std::vector<long long> sourceRows(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r)
        sourceRows[std::size_t(r)] = r + 1;
    writeRowsXlsx(path, sourceRows, columns, differ);
}

void writeRowsXlsx(const QString& path, const std::vector<long long>& sourceRows, int columns, int differ,
                   bool formulas, int formulaDiffer)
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
        // The index restarts at the source row's first cell, so a moved or repeated row carries
        // its source's texts, numbers and changes. With 10 columns, source row 3 starts at index
        // 20.
        index = (source - 1) * columns;
        for (int c = 1; c <= columns; ++c, ++index) {
            const bool changed = differ > 0 && index % differ == differ / 2;
            std::string ref;
            // For example, c = 3 and r = 12 give "C12".
            appendColumnLetters(ref, c);
            ref += std::to_string(r);
            std::string formula;
            if (formulas) {
                std::string left;
                // Column 1 refers to the last column instead, so every formula names some column.
                appendColumnLetters(left, c > 1 ? c - 1 : columns);
                // With formulaDiffer 100, cells whose index ends in 33 get a formula of their own.
                const bool own = formulaDiffer > 0 && index % formulaDiffer == formulaDiffer / 3;
                if (own)
                    formula = "<f>" + left + std::to_string(r) + "*3+" + std::to_string(c) + "</f>";
                else if (r == 1)
                    formula = "<f t=\"shared\" ref=\"" + ref + ":" + ref.substr(0, ref.size() - 1) +
                              std::to_string(rows) + "\" si=\"" + std::to_string(c) + "\">" + left + "1*2+" +
                              std::to_string(c) + "</f>";
                else
                    formula = "<f t=\"shared\" si=\"" + std::to_string(c) + "\"/>";
            }
            // With formulas, a text cell carries its result inline as a t="str" value, so the
            // shared-string table stays empty.
            if (formulas && index % 3 == 0) {
                sheet += "<c r=\"" + ref + "\" t=\"str\">" + formula + "<v>text " + std::to_string(source) + "-" +
                         std::to_string(c) + (changed ? " changed" : "") + "</v></c>";
            } else if (index % 3 == 0) {
                // The cell's value is its string's position, counted in the order the strings are
                // appended.
                strings += "<si><t>text " + std::to_string(source) + "-" + std::to_string(c) + (changed ? " changed" : "") + "</t></si>";
                sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(stringCount++) + "</v></c>";
            } else {
                char number[32];
                const double value =
                    (index % 3 == 1 ? double(source * c) : double(source) * 0.37 + c / 7.0) + (changed ? 1 : 0);
                std::snprintf(number, sizeof number, "%.15g", value);
                sheet += "<c r=\"" + ref + "\">" + formula + "<v>" + number + "</v></c>";
            }
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    // uniqueCount equals the count because the texts never repeat.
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
    // An existing file is reused whatever parameters it was made with, so each parameter set needs
    // a name of its own.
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
        // %zu matches the size_t that sourceRows.size() returns.
        std::printf("generating %s (%zu rows x %d columns)...\n", qPrintable(path), sourceRows.size(), columns);
        writeRowsXlsx(path, sourceRows, columns, differ);
    }
    return path;
}

QString generatedFormulaXlsx(const QString& name, int rows, int columns, int differ, int formulaDiffer)
{
    const QString folder = QDir::current().filePath(QStringLiteral("bench-data"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    if (!QFileInfo::exists(path)) {
        std::printf("generating %s (%d rows x %d columns of formulas)...\n", qPrintable(path), rows, columns);
        std::vector<long long> sourceRows(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r)
            sourceRows[std::size_t(r)] = r + 1;
        writeRowsXlsx(path, sourceRows, columns, differ, true, formulaDiffer);
    }
    return path;
}

QString generatedXls(const QString& name, int rows, int columns, int differ, int sheets)
{
    const QString folder = QDir::current().filePath(QStringLiteral("bench-data"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    if (!QFileInfo::exists(path)) {
        std::printf("generating %s (%d sheet(s) of %d rows x %d columns)...\n", qPrintable(path), sheets, rows, columns);
        writeGeneratedXls(path, rows, columns, differ, sheets);
    }
    return path;
}

QString generatedOds(const QString& name, int rows, int columns, int differ)
{
    const QString folder = QDir::current().filePath(QStringLiteral("bench-data"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    if (!QFileInfo::exists(path)) {
        std::printf("generating %s (%d rows x %d columns)...\n", qPrintable(path), rows, columns);
        writeGeneratedOds(path, rows, columns, differ);
    }
    return path;
}

namespace {

// Unpacks one part and runs expat over it without any handler.
void parseWithoutHandlers(zip_t* archive, zip_uint64_t index)
{
    // A part that cannot be opened is skipped and contributes nothing to the time.
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file)
        return;
    XML_Parser parser = XML_ParserCreate(nullptr);
    for (;;) {
        // The parser's own buffer is filled directly, which saves a copy per 256 KiB chunk.
        void* buffer = XML_GetBuffer(parser, 256 * 1024);
        const zip_int64_t count = zip_fread(file, buffer, 256 * 1024);
        // A read error (-1) is treated like the end of the data: zero bytes are passed with the
        // final flag set. Parse errors are ignored, since only the time matters.
        XML_ParseBuffer(parser, int(std::max<zip_int64_t>(count, 0)), count <= 0);
        if (count <= 0)
            break;
    }
    XML_ParserFree(parser);
    zip_fclose(file);
}

void unpackAndParse(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    QFile probe(path);
    // The first four bytes are checked against the compound-file signature; anything else is taken
    // for a zip archive.
    if (probe.open(QIODevice::ReadOnly) && probe.read(4) == QByteArray("\xD0\xCF\x11\xE0", 4)) {
        // A compound document: its workbook stream read whole.
        GsfInput* input = gsf_input_stdio_new(name.constData(), nullptr);
        // Each step runs only if the previous one succeeded, so a missing file or stream leaves
        // the later pointers null and the read loop never runs.
        GsfInfile* storage = input ? gsf_infile_msole_new(input, nullptr) : nullptr;
        GsfInput* stream = storage ? gsf_infile_child_by_name(storage, "Workbook") : nullptr;
        std::vector<guint8> buffer(256 * 1024);
        while (stream && gsf_input_remaining(stream) > 0)
            gsf_input_read(stream, std::min<gsf_off_t>(gsf_input_remaining(stream), gsf_off_t(buffer.size())), buffer.data());
        // References are dropped in the reverse order of creation, and nulls are skipped.
        for (GObject* object : {G_OBJECT(stream), G_OBJECT(storage), G_OBJECT(input)})
            if (object)
                g_object_unref(object);
        return;
    }
    int error = 0;
    zip_t* archive = zip_open(name.constData(), ZIP_RDONLY, &error);
    if (!archive)
        return;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const std::string part = zip_get_name(archive, zip_uint64_t(index), 0);
        // A worksheet part lies directly under xl/worksheets/ (14 characters) and ends in .xml.
        // Searching for '/' from position 14 rules out subfolders such as _rels.
        const bool sheet = part.rfind("xl/worksheets/", 0) == 0 && part.size() > 4 && part.compare(part.size() - 4, 4, ".xml") == 0
            && part.find('/', 14) == std::string::npos;
        if (sheet || part == "xl/sharedStrings.xml" || part == "content.xml")
            parseWithoutHandlers(archive, zip_uint64_t(index));
    }
    // zip_discard closes the read-only archive without writing anything.
    zip_discard(archive);
}

} // namespace

double unpackAndParseSeconds(const QStringList& workbooks)
{
    // libgsf registers its types on first use, not safely from two threads at once.
    static std::once_flag registered;
    std::call_once(registered, [] { gsf_init(); });
    // The time includes starting and joining the threads, so it ends when the slowest workbook is
    // done.
    return secondsOf([&] {
        std::vector<std::thread> threads;
        for (const QString& path : workbooks)
            threads.emplace_back(unpackAndParse, path);
        for (std::thread& thread : threads)
            thread.join();
    });
}

double peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is taken to be in kilobytes, as Linux reports it, and dividing by 1024 gives MB.
    return double(usage.ru_maxrss) / 1024.0;
}

double secondsOf(const std::function<void()>& work)
{
    // steady_clock never jumps with changes to the wall clock, so the difference is always a true
    // duration.
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace duolex::bench
