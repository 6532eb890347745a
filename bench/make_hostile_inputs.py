#!/usr/bin/env python3
"""Writes workbooks built to cost a reader as much as it will bear, for
open_benchmark: bash bench/hostile_inputs.sh runs both."""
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
print("\n".join(str(p) for p in sorted(out.iterdir())))
