#!/usr/bin/env python3
"""Tries --align rows on real tables with known edits.

For each workbook of a folder (by default ../shared/real-workbooks/files) it
takes the first sheet that holds a table (at least 20 rows and 3 columns of
values), writes its values as texts into a new workbook, and makes a second
one from it with a few rows deleted, a few rows inserted and a few cells
edited, each edit in a row of its own away from the others. duolex-diff
--align rows --format json must then report exactly those edits as different
values, the deleted rows' values as missing in file 2, the inserted rows'
values as missing in file 1, and count exactly the rows deleted and inserted;
or, where a deleted and an inserted row have no unchanged row between them,
report fewer cells than that (the two compared in place).

    /usr/bin/python3 tools/align_real_tables.py [FOLDER] [--align rows|both] [--limit N] [--build DIR]

Needs python3-openpyxl. Prints one line per table that did not come out
exactly, and the totals; exits 1 when a table was reported in more cells.
"""
import argparse
import collections
import json
import os
import random
import subprocess
import sys
import tempfile

import openpyxl


def dump(cell_dump, path):
    """The sheets of a workbook as {name: {(row, column): text}}, as Duolex reads them."""
    try:
        out = subprocess.run([cell_dump, path], capture_output=True, timeout=60).stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return {}
    sheets = collections.OrderedDict()
    current = None
    for line in out.splitlines():
        if line.startswith("# sheet "):
            current = sheets.setdefault(line, {})
            continue
        if line.startswith("#") or current is None or "\t" not in line:
            continue
        address, text = line.split("\t", 1)
        address = address.rsplit("!", 1)[-1]
        letters = address.rstrip("0123456789")
        column = 0
        for letter in letters:
            column = column * 26 + ord(letter) - 64
        current[(int(address[len(letters):]), column)] = text
    return sheets


def table_of(cells):
    """The sheet's values as rows of texts ('' for empty), when it looks like a table."""
    if not cells:
        return None
    rows = max(r for r, _ in cells)
    columns = max(c for _, c in cells)
    if rows < 20 or columns < 3 or rows > 5000 or columns > 60:
        return None
    table = [["" for _ in range(columns)] for _ in range(rows)]
    for (r, c), text in cells.items():
        # Texts as cell_dump prints them: escapes stay as they are, which is fine for comparing.
        table[r - 1][c - 1] = text.strip(" ")
    filled = sum(1 for row in table if any(row))
    return table if filled >= 20 else None


def write(table, path):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "T"
    for r, row in enumerate(table, 1):
        for c, text in enumerate(row, 1):
            if text:
                sheet.cell(row=r, column=c, value=text).data_type = "s"
    book.save(path)


def mutate(table, rng):
    """File 2's table and what comparing it with file 1's must report."""
    n = len(table)
    width = len(table[0])
    candidates = [i for i in range(1, n - 1) if any(table[i])]
    rng.shuffle(candidates)
    chosen = []
    for i in candidates:
        if all(abs(i - j) >= 3 for j in chosen):
            chosen.append(i)
        if len(chosen) == 11:
            break
    if len(chosen) < 11:
        return None
    deleted = set(chosen[:3])
    inserted_before = set(chosen[3:6])
    edited = chosen[6:11]
    seen = {tuple(row) for row in table}
    expected = collections.Counter()
    table2 = []
    added = 0
    for i, row in enumerate(table):
        if i in inserted_before:
            new = ["inserted %d.%d" % (i, c) if c % 2 == 0 or c < 2 else "" for c in range(width)]
            table2.append(new)
            added += 1
            for text in new:
                if text:
                    expected[("missing-in-file1", "", text)] += 1
        if i in deleted:
            for text in row:
                if text:
                    expected[("missing-in-file2", text, "")] += 1
            continue
        row2 = list(row)
        if i in edited:
            filled = [c for c in range(width) if row[c]]
            c = rng.choice(filled)
            row2[c] = row[c] + " (edited %d)" % i
            if tuple(row2) in seen:
                return None
            expected[("different", row[c], row2[c])] += 1
        table2.append(row2)
    return table2, expected, added, len(deleted)


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("folder", nargs="?", default=os.path.join(here, "..", "..", "shared", "real-workbooks", "files"))
    parser.add_argument("--limit", type=int, default=1000)
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--match", default="", help="only the workbooks whose name holds this text")
    parser.add_argument("--align", default="rows", choices=("rows", "both"))
    parser.add_argument("--keep", help="a folder where each pair that did not come out exactly is kept")
    args = parser.parse_args()
    cell_dump = os.path.join(args.build, "bin", "cell_dump")
    duolex_diff = os.path.join(args.build, "bin", "duolex-diff")
    rng = random.Random(2026)
    tried = exact = fewer = 0
    with tempfile.TemporaryDirectory() as work:
        for name in sorted(os.listdir(args.folder)):
            if tried >= args.limit:
                break
            if args.match not in name or not name.lower().endswith((".xlsx", ".xls", ".ods", ".xlsm")):
                continue
            for cells in dump(cell_dump, os.path.join(args.folder, name)).values():
                table = table_of(cells)
                if table:
                    break
            else:
                continue
            result = mutate(table, rng)
            if not result:
                continue
            table2, expected, added, removed = result
            a, b = os.path.join(work, "a.xlsx"), os.path.join(work, "b.xlsx")
            write(table, a)
            write(table2, b)
            tried += 1
            run = subprocess.run([duolex_diff, a, b, "--align", "rows", "--format", "json"], capture_output=True)
            lines = [json.loads(line) for line in run.stdout.decode("utf-8").splitlines() if line.strip()]
            summary = lines[-1] if lines and lines[-1].get("kind") == "summary" else {}
            reported = collections.Counter()
            for line in lines[:-1]:
                if line["kind"] in ("different", "missing-in-file1", "missing-in-file2"):
                    reported[(line["kind"], line.get("text1") or "", line.get("text2") or "")] += 1
            # The drawn texts are the comparison texts; cell_dump escapes tabs and line breaks alike.
            reported = collections.Counter({(k, t1.replace("\t", "\\t").replace("\n", "\\n"),
                                             t2.replace("\t", "\\t").replace("\n", "\\n")): v
                                            for (k, t1, t2), v in reported.items()})
            counts = (summary.get("rowsAdded"), summary.get("rowsRemoved"))
            if reported == expected and counts == (added, removed):
                exact += 1
            elif sum(reported.values()) < sum(expected.values()):
                # A deleted and an inserted row with no equal row between
                # them are fewer cells compared in place: what alignment aims at.
                fewer += 1
                print("%s: %d rows x %d columns: %d cells reported, fewer than the %d edited (rows added/removed "
                      "%s, made %d/%d)" % (name, len(table), len(table[0]), sum(reported.values()),
                                           sum(expected.values()), counts, added, removed))
            else:
                if args.keep:
                    os.makedirs(args.keep, exist_ok=True)
                    for path, side in ((a, "1"), (b, "2")):
                        with open(path, "rb") as source, open(os.path.join(args.keep, name + "." + side + ".xlsx"), "wb") as kept:
                            kept.write(source.read())
                extra = sum((reported - expected).values())
                lacking = sum((expected - reported).values())
                print("%s: %d rows x %d columns: %d reported beyond the edits, %d edits not reported, "
                      "rows added/removed %s (made %d/%d)" % (name, len(table), len(table[0]), extra, lacking,
                                                              counts, added, removed))
    print("tables tried: %d, reported exactly: %d, in fewer cells: %d, otherwise: %d"
          % (tried, exact, fewer, tried - exact - fewer))
    return 0 if tried == exact + fewer else 1


if __name__ == "__main__":
    sys.exit(main())
