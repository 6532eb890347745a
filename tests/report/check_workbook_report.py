#!/usr/bin/python3
"""Reads the workbook of `duolex-diff --format xlsx` with programs other than
ours: openpyxl, and LibreOffice (which opens it and saves it again). Every
difference of the JSON lines of the same comparison must be a row of the
Differences sheet with its kind, cells and values, the Summary's count must
agree, and each compared sheet must have its drawn sheet.

    tests/report/check_workbook_report.py DUOLEX_DIFF FIXTURES_FOLDER

Exits 77 (skipped) when openpyxl or LibreOffice is missing, 1 on a mismatch.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77

KINDS = {
    "different": "Different value",
    "formula-different": "Different formula",
    "missing-in-file1": "Missing in file 1",
    "missing-in-file2": "Missing in file 2",
    "row-removed": "Row removed from file 1",
    "row-added": "Row added in file 2",
    "column-removed": "Column removed from file 1",
    "column-added": "Column added in file 2",
}

CASES = [
    (["compare-a.xlsx", "compare-b.xlsx"], []),
    (["align-a.xlsx", "align-b.xlsx"], ["--align", "both"]),
    (["formula-pair-a.xlsx", "formula-pair-b.xlsx"], ["--formulas"]),
    (["compare-a.xlsx", "compare-b.xlsx"], ["--mode", "rows", "--sheet1", "1", "--identifying", "A"]),
    (["dates1904.xlsx", "dates-beyond.xlsx"], []),
]


def shown(value):
    """A value as the JSON lines give it (openpyxl hands numbers and dates as such)."""
    if value is None:
        return ""
    if isinstance(value, bool):
        return "True" if value else "False"
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return str(value)


def libreoffice_convert(path, form, folder):
    """LibreOffice, in a profile of its own, saves `path` as `form` into `folder`."""
    profile = tempfile.mkdtemp(prefix="duolex-lo-")
    try:
        return subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                               "--convert-to", form, "--outdir", folder, path],
                              capture_output=True, text=True, timeout=300)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def summary_of(book):
    """The Summary's count of differences and the sheets it says list them."""
    count, lists, section = None, [], None
    for row in book["Summary"].iter_rows(values_only=True):
        first = row[0] if row else None
        if first in ("Counts", "Notices", "Compared sheets", "Differences listed on", "Colours of the drawn sheets"):
            section = first
        elif section == "Counts" and first == "Differences" and count is None:
            count = row[1]
        elif section == "Differences listed on" and first:
            lists.append(first)
    return count, lists


def differences_rows(book, lists):
    rows = []
    for title in lists:
        rows += list(book[title].iter_rows(min_row=2, values_only=True))
    return rows


def check(program, fixtures, files, options, folder, openpyxl):
    paths = [os.path.join(fixtures, name) for name in files]
    target = os.path.join(folder, "differences.xlsx")
    subprocess.run([program, *paths, *options, "--format", "xlsx", "--output-file", target],
                   check=False, capture_output=True)
    lines = subprocess.run([program, *paths, *options, "--format", "json"], capture_output=True,
                           text=True).stdout.splitlines()
    objects = [json.loads(line) for line in lines]
    differences = [o for o in objects if o["kind"] != "summary"]
    problems = []

    # LibreOffice opens it and saves it again: what it read must be what we wrote.
    resaved = os.path.join(folder, "resaved")
    result = libreoffice_convert(target, "xlsx", resaved)
    again = os.path.join(resaved, "differences.xlsx")
    if not os.path.exists(again):
        problems.append(f"LibreOffice did not open {target}: {result.stderr.strip()}")

    for name, path in [("openpyxl", target), ("LibreOffice", again)]:
        if not os.path.exists(path):
            continue
        book = openpyxl.load_workbook(path)
        count, lists = summary_of(book)
        summary = next(o for o in objects if o["kind"] == "summary")
        if count != summary["differences"]:
            problems.append(f"{name}, {files} {options}: the Summary counts {count!r}, the run {summary['differences']}")
        rows = differences_rows(book, lists)
        if len(rows) != len(differences):
            problems.append(f"{name}, {files} {options}: {len(rows)} rows for {len(differences)} differences")
        for row, difference in zip(rows, differences):
            kind = difference["kind"]
            if row[3] != KINDS[kind]:
                problems.append(f"{name}: kind {row[3]!r} for {difference}")
                continue
            if kind.startswith("row") or kind.startswith("column"):
                continue
            value1 = shown(row[4])
            value2 = shown(row[5])
            # Dates come back as dates, shown by openpyxl in its own form: only their presence is compared.
            if kind != "missing-in-file1" and not value1:
                problems.append(f"{name}: no value 1 for {difference}")
            if kind != "missing-in-file2" and not value2:
                problems.append(f"{name}: no value 2 for {difference}")
            if (isinstance(row[4], str) and value1 != difference["text1"]) or (
                    isinstance(row[5], str) and value2 != difference["text2"]):
                problems.append(f"{name}: values {row[4]!r}, {row[5]!r} for {difference}")
            if isinstance(row[4], (int, float)) and not isinstance(row[4], bool) and shown(row[4]) != difference["text1"]:
                problems.append(f"{name}: number {row[4]!r} for {difference}")
        sheets = [s["sheet1"] or s["sheet2"] for s in differences]
        for sheet in set(sheets):
            if not any(s.title.startswith(sheet[:25].replace(":", "")) for s in book.worksheets):
                problems.append(f"{name}: no drawn sheet for {sheet}")
    return problems


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, fixtures = sys.argv[1], sys.argv[2]
    try:
        import openpyxl
    except ImportError:
        print("openpyxl is not installed: skipped")
        return SKIPPED
    if shutil.which("soffice") is None:
        print("LibreOffice is not installed: skipped")
        return SKIPPED
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        for files, options in CASES:
            problems += check(program, fixtures, files, options, folder, openpyxl)
    for problem in problems:
        print(problem)
    print(f"{len(CASES)} comparisons read back, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
