#!/usr/bin/env python3
"""Writes starting inputs for fuzz_xls in the formats no fixture holds: bare
workbook streams of Excel 2.x, 3.0 and 4.0 (single sheets and a 4.0 workbook)
and an Excel 5/95 stream whose code page comes from its fonts.
    python3 fuzz/old_biff_starts.py FOLDER"""
import struct
import sys
from pathlib import Path

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)


def record(rid, body=b""):
    return struct.pack("<HH", rid, len(body)) + body


def byte_text(text, width=2):
    return (struct.pack("<B", len(text)) if width == 1 else struct.pack("<H", len(text))) + text


def head(row, col, xf=0):
    return struct.pack("<HHH", row, col, xf)


def biff2_head(row, col, xf=0, fmt=0):
    return struct.pack("<HHBBB", row, col, xf, fmt, 0)


def number(value):
    return struct.pack("<d", value)


biff2 = (record(0x0009, struct.pack("<HH", 2, 0x10)) + record(0x0042, struct.pack("<H", 1251))
         + record(0x0022, struct.pack("<H", 1))
         + record(0x001E, byte_text(b"General", 1)) + record(0x001E, byte_text(b"d.m.yy", 1))
         + record(0x0043, b"\0\0\0\0") + record(0x0043, b"\0\0\x01\0")
         + record(0x0002, biff2_head(0, 0) + struct.pack("<H", 42))
         + record(0x0003, biff2_head(0, 1, 1) + number(41585))
         + record(0x0044, struct.pack("<H", 1)) + record(0x0003, biff2_head(0, 2, 63) + number(1))
         + record(0x0004, biff2_head(1, 0) + byte_text(b"\xcc\xe8\xf0", 1))
         + record(0x0005, biff2_head(1, 1) + b"\x01\x00") + record(0x0005, biff2_head(1, 2) + b"\x2a\x01")
         + record(0x0006, biff2_head(2, 0) + b"\0" * 6 + b"\xff\xff" + b"\0\0")
         + record(0x0007, byte_text(b"text", 1)) + record(0x000A))
(out / "biff2.xls").write_bytes(biff2)

for version, bof, fmt, xf, formula in ((3, 0x0209, 0x001E, 0x0243, 0x0206), (4, 0x0409, 0x041E, 0x0443, 0x0406)):
    unused = b"" if version == 3 else b"\0\0"
    stream = (record(bof, struct.pack("<HHH", 0, 0x10, 0)) + record(fmt, unused + byte_text(b"General", 1))
              + record(fmt, unused + byte_text(b"yyyy-mm-dd", 1)) + record(xf, b"\0\0" + b"\0" * 10)
              + record(xf, b"\0\x01" + b"\0" * 10) + record(0x0203, head(0, 0, 1) + number(41585))
              + record(0x027E, head(0, 1) + struct.pack("<I", (7 << 2) | 2))
              + record(0x0204, head(1, 0) + byte_text(b"caf\xe9"))
              + record(formula, head(1, 1) + b"\0" * 6 + b"\xff\xff" + b"\0\0\0\0")
              + record(0x0207, byte_text(b"r\xe9sultat")) + record(0x000A))
    (out / ("biff%d.xls" % version)).write_bytes(stream)


def sheet(name, kind, value):
    body = (record(0x008F, struct.pack("<I", 0) + byte_text(name, 1))
            + record(0x0409, struct.pack("<HHH", 0, kind, 0)) + record(0x041E, b"\0\0" + byte_text(b"d/m/yyyy", 1))
            + record(0x0443, b"\0" * 12))
    if kind == 0x10:
        body += record(0x0203, head(0, 0) + number(value))
    return body + record(0x000A)


bundle = (record(0x0409, struct.pack("<HHH", 0, 0x100, 0)) + record(0x0042, struct.pack("<H", 1252))
          + record(0x008E, struct.pack("<I", 0)) + sheet(b"Plan", 0x10, 2) + sheet(b"Chart", 0x20, 0)
          + sheet(b"Ist", 0x10, 3) + record(0x000A))
(out / "biff4w.xlw").write_bytes(bundle)

font = record(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 204, 0) + byte_text(b"Arial", 1))
globals5 = record(0x0809, struct.pack("<HHHH", 0x0500, 0x0005, 0, 0)) + font + b"".join(
    record(0x00E0, b"\0" * 16) for _ in range(16))
boundsheet = record(0x0085, struct.pack("<IBB", 0, 0, 0) + byte_text(b"S", 1))
start = len(globals5) + len(boundsheet) + 4
boundsheet = record(0x0085, struct.pack("<IBB", start, 0, 0) + byte_text(b"S", 1))
biff5 = (globals5 + boundsheet + record(0x000A) + record(0x0809, struct.pack("<HHHH", 0x0500, 0x0010, 0, 0))
         + record(0x0204, head(0, 0) + byte_text(b"\xcf\xf0\xe8\xe2\xe5\xf2")) + record(0x000A))
(out / "biff5-fonts.xls").write_bytes(biff5)
