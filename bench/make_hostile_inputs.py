#!/usr/bin/env python3
"""Writes workbooks built to cost a reader as much as it will bear, for
open_benchmark: bash bench/hostile_inputs.sh runs both."""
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


def unused_strings(count=20_000_000):
    # Twenty million different texts that no cell uses, in some 50 MB.
    package("strings-20m-unused.xlsx", shared_strings(count, lambda k: b"%x" % k, lambda stream: None))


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
print("\n".join(str(p) for p in sorted(out.iterdir())))
