#!/usr/bin/env python3
"""Writes workbooks built to cost a reader as much as it will bear, for
open_benchmark: bash bench/hostile_inputs.sh runs both."""
import os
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


xlsx("dense-32m-cells.xlsx", dense)
xlsx("blanks-bomb.xlsx", blanks)
ods("repeats-below-limit.ods", '<table:table-row table:number-rows-repeated="244"><table:table-cell '
    'table:number-columns-repeated="16384" office:value-type="float" office:value="1"/></table:table-row>')
ods("repeats-whole-grid.ods", '<table:table-row table:number-rows-repeated="1048576"><table:table-cell '
    'table:number-columns-repeated="16384" office:value-type="float" office:value="1"/></table:table-row>')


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


stray_cells()
