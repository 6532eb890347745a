#!/usr/bin/env python3
"""Writes workbooks built to cost a reader as much as it will bear, for
open_benchmark: bash bench/hostile_inputs.sh runs both."""
import os
import struct
import sys
import zipfile
from pathlib import Path

out = Path(sys.argv[1] if len(sys.argv) > 1 else "build/bench-data/hostile")
out.mkdir(parents=True, exist_ok=True)

CONTENT_TYPES = ('<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="xml" ContentType="application/xml"/>'
                 '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.'
                 'spreadsheetml.sheet.main+xml"/></Types>')
WORKBOOK = ('<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
            '<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
RELS = ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
        'Target="worksheets/sheet1.xml"/></Relationships>')
SHEET_START = '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'


def column(n):
    letters = ""
    while n:
        n, r = divmod(n - 1, 26)
        letters = chr(65 + r) + letters
    return letters


def xlsx(name, write_sheet):
    with zipfile.ZipFile(out / name, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("xl/workbook.xml", WORKBOOK)
        z.writestr("xl/_rels/workbook.xml.rels", RELS)
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as sheet:
            sheet.write(SHEET_START.encode())
            write_sheet(sheet)
            sheet.write(b"</sheetData></worksheet>")


def dense(sheet, rows=1_000_000, columns=32):
    # Dense real cells: 32 million numbers.
    names = [column(c) for c in range(1, columns + 1)]
    for r in range(1, rows + 1):
        sheet.write(("<row r=\"%d\">" % r + "".join('<c r="%s%d"><v>%d</v></c>' % (n, r, c) for c, n in enumerate(names))
                     + "</row>").encode())


def blanks(sheet, megabytes=900):
    # Nearly a gigabyte of blanks, which packs some 1000 to 1.
    chunk = b" " * (1 << 20)
    for _ in range(megabytes):
        sheet.write(chunk)


def package(name, parts):
    # Parts given as bytes, or as a function that writes the part.
    with zipfile.ZipFile(out / name, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        for part, content in parts:
            if callable(content):
                with z.open(part, "w", force_zip64=True) as stream:
                    content(stream)
            else:
                z.writestr(part, content)


def sheets_listed(count, target):
    # A workbook part listing `count` sheets and its relationships, the k-th
    # sheet's part named by target(k).
    def workbook(stream):
        stream.write(WORKBOOK.split("<sheets>")[0].encode() + b"<sheets>")
        for k in range(1, count + 1):
            stream.write(('<sheet name="S%d" sheetId="%d" r:id="rId%d"/>' % (k, k, k)).encode())
        stream.write(b"</sheets></workbook>")

    def relationships(stream):
        stream.write(RELS.split("<Relationship ")[0].encode())
        for k in range(1, count + 1):
            stream.write(('<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                          'relationships/worksheet" Target="%s"/>' % (k, target(k))).encode())
        stream.write(b"</Relationships>")
    return [("xl/workbook.xml", workbook), ("xl/_rels/workbook.xml.rels", relationships)]


def many_sheets(count=200_000):
    # Every sheet a part of its own, each holding one number.
    parts = sheets_listed(count, lambda k: "worksheets/sheet%d.xml" % k)
    for k in range(1, count + 1):
        parts.append(("xl/worksheets/sheet%d.xml" % k, SHEET_START + '<row r="1"><c r="A1"><v>%d</v></c></row>'
                      '</sheetData></worksheet>' % k))
    package("sheets-200k.xlsx", parts)


def one_part_many_sheets(count=20_000, rows=2_000):
    # Every sheet the same part of 20,000 numbers: read once per sheet, 400 million cells.
    parts = sheets_listed(count, lambda k: "worksheets/sheet1.xml")
    parts.append(("xl/worksheets/sheet1.xml", SHEET_START + "".join(
        '<row r="%d">' % r + "".join('<c r="%s%d"><v>%d</v></c>' % (column(c), r, c) for c in range(1, 11)) + "</row>"
        for r in range(1, rows + 1)) + "</sheetData></worksheet>"))
    package("one-part-20k-sheets.xlsx", parts)


def shared_strings(count, text, cells):
    def table(stream):
        stream.write(b'<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">')
        for k in range(count):
            stream.write(b"<si><t>" + text(k) + b"</t></si>")
        stream.write(b"</sst>")
    rels = RELS.replace("</Relationships>", '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/'
                        'officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    return [("xl/workbook.xml", WORKBOOK), ("xl/_rels/workbook.xml.rels", rels), ("xl/sharedStrings.xml", table),
            ("xl/worksheets/sheet1.xml", lambda stream: (stream.write(SHEET_START.encode()), cells(stream),
                                                         stream.write(b"</sheetData></worksheet>")))]


def unused_strings(count=30_000_000):
    # Thirty million different tiny texts that no cell uses, in some 80 MB.
    package("strings-30m-unused.xlsx", shared_strings(count, lambda k: b"%x" % k, lambda stream: None))


def long_text_everywhere(megabytes=200, rows=100_000):
    # One text of 200 million characters, used by a million cells.
    chunk = b"a" * (1 << 20)

    def table(stream):
        stream.write(b'<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                     b"<si><t>")
        for _ in range(megabytes):
            stream.write(chunk)
        stream.write(b"</t></si></sst>")

    def cells(stream):
        for r in range(1, rows + 1):
            stream.write(('<row r="%d">' % r + "".join('<c r="%s%d" t="s"><v>0</v></c>' % (column(c), r)
                                                       for c in range(1, 11)) + "</row>").encode())
    parts = shared_strings(0, None, cells)
    parts[2] = ("xl/sharedStrings.xml", table)
    package("long-text-1m-cells.xlsx", parts)


def deep_nesting(depth=20_000_000):
    # Twenty million nested elements inside the sheet data.
    def cells(stream):
        stream.write(b"<x>" * depth)
        stream.write(b"</x>" * depth)
    package("nesting-20m-deep.xlsx", [("xl/workbook.xml", WORKBOOK), ("xl/_rels/workbook.xml.rels", RELS),
                                       ("xl/worksheets/sheet1.xml", lambda stream: (
                                           stream.write(SHEET_START.encode()), cells(stream),
                                           stream.write(b"</sheetData></worksheet>")))])


def ods(name, rows):
    content = ('<?xml version="1.0"?><office:document-content '
               'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
               'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
               'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>'
               '<table:table table:name="T">' + rows + '</table:table></office:spreadsheet></office:body>'
               '</office:document-content>')
    with zipfile.ZipFile(out / name, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")
        z.writestr("content.xml", content)


def nested_directory(name, count=60000):
    # A compound document (4,096-byte sectors) whose root holds a chain of
    # `count` storages, each inside the one before: walked one stack frame
    # per entry, it ends a reader that recurses.
    sector, none, end = 4096, 0xFFFFFFFF, 0xFFFFFFFE
    directory_sectors = ((count + 1) * 128 + sector - 1) // sector
    table_sectors = 1
    while directory_sectors + table_sectors > table_sectors * (sector // 4):
        table_sectors += 1
    header = bytearray(sector)
    header[0:8] = bytes.fromhex("D0CF11E0A1B11AE1")
    struct.pack_into("<HHHHH", header, 0x18, 0x3E, 4, 0xFFFE, 12, 6)
    struct.pack_into("<IIIIIIII", header, 0x28, directory_sectors, table_sectors, table_sectors, 0, 4096, end, 0, end)
    for i in range(109):
        struct.pack_into("<I", header, 0x4C + 4 * i, i if i < table_sectors else none)
    table = [0xFFFFFFFD] * table_sectors
    table += [table_sectors + i + 1 if i + 1 < directory_sectors else end for i in range(directory_sectors)]
    table += [none] * (table_sectors * sector // 4 - len(table))

    def entry(label, kind, child):
        e = bytearray(128)
        encoded = (label + "\0").encode("utf-16-le")
        e[0:len(encoded)] = encoded
        struct.pack_into("<HBB", e, 0x40, len(encoded), kind, 1)
        struct.pack_into("<III", e, 0x44, none, none, child)
        struct.pack_into("<I", e, 0x74, end)
        return e

    directory = bytearray(entry("Root Entry", 5, 1))
    for i in range(1, count + 1):
        directory += entry("D%d" % i, 1, i + 1 if i < count else none)
    directory += bytes(directory_sectors * sector - len(directory))
    (out / name).write_bytes(bytes(header) + struct.pack("<%dI" % len(table), *table) + bytes(directory))


xlsx("dense-32m-cells.xlsx", dense)
xlsx("blanks-bomb.xlsx", blanks)
many_sheets()
one_part_many_sheets()
unused_strings()
long_text_everywhere()
deep_nesting()
ods("repeats-below-limit.ods", '<table:table-row table:number-rows-repeated="244"><table:table-cell '
    'table:number-columns-repeated="16384" office:value-type="float" office:value="1"/></table:table-row>')
ods("repeats-whole-grid.ods", '<table:table-row table:number-rows-repeated="1048576"><table:table-cell '
    'table:number-columns-repeated="16384" office:value-type="float" office:value="1"/></table:table-row>')
# A thousand cells of a thousand runs of 65,536 spaces each: some 50 KB packed.
ods("spaces-bomb.ods", '<table:table-row table:number-rows-repeated="1">'
    + ('<table:table-cell office:value-type="string"><text:p>'
       + '<text:s text:c="65536"/>' * 1000 + 'x</text:p></table:table-cell>') * 1000 + '</table:table-row>')
# A repeat count past the grid, then a value: once it wrapped round to A1.
ods("repeats-past-grid.ods", '<table:table-row table:number-rows-repeated="18446744073709551615"/>'
    '<table:table-row/><table:table-row><table:table-cell office:value-type="float" office:value="1"/>'
    '</table:table-row>')
nested_directory("nested-directory.xls")


def csv_and_files():
    """Comma-separated values that cost the reader most for their size (each
    written once), and a named pipe, which is refused before it is opened."""
    megabyte = 1 << 20

    def write(name, head, chunk, times, end=b""):
        path = out / name
        if path.exists():
            return
        with open(path, "wb") as f:
            f.write(head)
            for _ in range(times):
                f.write(chunk)
            f.write(end)

    # One field of 200 MB, plain and quoted (separators, line ends and
    # doubled quotes inside the quotes).
    write("csv-one-field-200mb.csv", b"", b"a" * megabyte, 200)
    write("csv-one-quoted-field-200mb.csv", b'"', b'x, y\r\n""' * (megabyte // 8), 200, b'"\n')
    # UTF-16 with its mark: one field of 100 million characters.
    write("csv-utf16-200mb.csv", b"\xff\xfe", "\u00e9".encode("utf-16-le") * (megabyte // 2), 200)
    # Windows-1252 (no valid UTF-8 sequence): the first pass reads it all;
    # 200,000 fields of 1,000 characters are held.
    write("csv-windows-1252-200mb.csv", b"", (b"caf\xe9 " * 199 + b"caf\xe9\n") * 1048, 200)
    # 200 million separators: one record of empty fields.
    write("csv-separators-200mb.csv", b"", b"," * megabyte, 200)
    # 41 million numbers, a million more than a workbook holds: 41,000 rows of 1,000.
    write("csv-41m-cells.csv", b"", (b"1," * 999 + b"1\n") * 1000, 41)
    if not (out / "pipe.xlsx").exists():
        os.mkfifo(out / "pipe.xlsx")


csv_and_files()
print("\n".join(str(p) for p in sorted(out.iterdir())))


def stray_cells():
    """Pairs of workbooks whose compared block is far larger than the cells
    they hold, for the comparisons (stray-*-a.xlsx against stray-*-b.xlsx)."""
    def cells(placed):
        def write(sheet):
            rows = {}
            for (r, c), value in sorted(placed.items()):
                rows.setdefault(r, []).append('<c r="%s%d"><v>%s</v></c>' % (column(c), r, value))
            for r in sorted(rows):
                sheet.write(('<row r="%d">' % r + "".join(rows[r]) + "</row>").encode())
        return write

    def pair(name, a, b):
        xlsx("stray-%s-a.xlsx" % name, cells(a))
        xlsx("stray-%s-b.xlsx" % name, cells(b))

    # A1 and XFD1048576: the whole grid around two values.
    pair("corners", {(1, 1): 1, (1048576, 16384): 2}, {(1, 1): 1, (1048576, 16384): 3})
    # An ordinary table of 1,000 by 10 cells, and one value in XFD1 of file 2.
    table = {(r, c): r * 100 + c for r in range(1, 1001) for c in range(1, 11)}
    pair("far-right", table, {**table, (1, 16384): 7})
    # 16,384 values on the diagonal, one in a hundred changed: every row and column holds one.
    pair("diagonal", {(k, k): k for k in range(1, 16385)},
         {(k, k): (-k if k % 100 == 0 else k) for k in range(1, 16385)})
    # The table again, and in file 2 ten values 60,000 rows and 200 columns apart:
    # only the rows and columns that hold a value are drawn.
    pair("strays", table, {**table, **{(60000 * k, 200 * k): k for k in range(1, 11)}})
    # 300 values 3,000 rows and 50 columns apart: only the cells that hold a value are drawn.
    pair("spread", {(3000 * k + 1, 50 * k + 1): k for k in range(300)},
         {(3000 * k + 1, 50 * k + 1): (-k if k % 10 == 1 else k) for k in range(300)})


def long_record():
    # One keyed record of 16,384 cells, each the same text of 32,767
    # characters, in both files: two gigabytes of drawing in one row, a few
    # kilobytes to read (duolex-diff --mode rows --identifying A).
    cells = "".join('<c r="%s1" t="s"><v>0</v></c>' % column(c) for c in range(1, 16385))
    for name, letter in (("record-a.xlsx", b"a"), ("record-b.xlsx", b"b")):
        package(name, shared_strings(1, lambda k: letter * 32767,
                                     lambda stream: stream.write(('<row r="1">' + cells + "</row>").encode())))


stray_cells()
long_record()
