#!/usr/bin/python3
"""Reads back the workbook of `duolex-diff --format xlsx` for pairs of real
workbooks and holds it against the JSON lines of the same comparison.

Each workbook of a folder (by default ../shared/real-workbooks/files) is
paired with the next one of the same format in sorted order; with --self N,
every Nth workbook is also compared with itself. Every pair runs once as it
is; with --align-every N every Nth pair also runs with --align both, with
--formulas-every N every Nth pair also with --formulas. Each run is capped
at 60 seconds and 4 GB of address space; a pair duolex-diff refuses (exit
status 2, with a message) is skipped.

For every run the workbook must exist and open in openpyxl, and:
  - every difference of the JSON lines is a row of the Differences sheets
    (those the Summary lists), in the same order, with its sheet, its cells
    (rows and columns as "4:4", "C:C"), its kind and both values: a text as
    the JSON text (spaces at either end aside, cut to Excel's 32,767
    characters), a number as the JSON number, a date as a date;
  - no cell of the workbook is a formula;
  - where the file is an xlsx or xls that openpyxl or xlrd reads, a value
    listed has the type it has there (a number stays a number, a text a
    text);
  - the Summary's counts agree with the JSON summary, and its compared
    sheets' counts with the differences of each sheet;
  - every compared sheet has its drawn sheet, and every link of the Summary
    leads to a sheet of the workbook.
With --libreoffice N, every Nth workbook written is also converted to csv by
LibreOffice, which must open it.

    /usr/bin/python3 tools/workbook_report_real.py [FOLDER] [--build DIR] [--limit N] [--jobs N]
        [--self N] [--align-every N] [--formulas-every N] [--libreoffice N] [--keep DIR]

Prints one line per problem, prefixed with the pair, and the totals; exits 1
when there is any problem. --keep DIR keeps the workbooks that showed one.
"""
import argparse
import concurrent.futures
import datetime
import html
import json
import math
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import zipfile

import warnings

import openpyxl

warnings.simplefilter("ignore")

# The kinds as the Differences sheet names them, as the tests' check reads them.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "report"))
from check_workbook_report import KINDS, libreoffice_convert  # noqa: E402

# The Summary's counts and the JSON summary's fields.
COUNTS = {
    "Differences": "differences",
    "Different values": "different",
    "Missing in file 1": "missingInFile1",
    "Missing in file 2": "missingInFile2",
    "Different formulas (the values agree)": "formulaDifferent",
    "Rows added in file 2": "rowsAdded",
    "Rows removed from file 1": "rowsRemoved",
    "Columns added in file 2": "columnsAdded",
    "Columns removed from file 1": "columnsRemoved",
}

EXCEL_TEXT = 32767
LIMIT_SECONDS = 60
LIMIT_MEMORY = 4_000_000 * 1024
FORMATS = {".xlsx": "xlsx", ".xlsm": "xlsx", ".xltx": "xlsx", ".xltm": "xlsx", ".xls": "xls", ".ods": "ods"}


def capped():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT_MEMORY, LIMIT_MEMORY))


def run(command):
    try:
        result = subprocess.run(command, capture_output=True, timeout=LIMIT_SECONDS, preexec_fn=capped)
    except subprocess.TimeoutExpired:
        return None, b"", b"timed out"
    return result.returncode, result.stdout, result.stderr


def unescaped(text):
    """A text of an inline string as Excel reads it: "_x000D_" is a carriage return, "_x005F_" a "_"
    (openpyxl leaves the escapes of inline strings as they stand)."""
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text)


def trimmed(text):
    return text.strip(" ")


def excel_text(text):
    """A text as a cell holds it: at most 32,767 UTF-16 units."""
    units = text.encode("utf-16-le", "surrogatepass")
    if len(units) <= 2 * EXCEL_TEXT:
        return text
    return units[:2 * EXCEL_TEXT].decode("utf-16-le", "surrogatepass")


def escaped_length(text):
    """UTF-16 units of a text in the file's form, where control characters and "_xHHHH_" runs take 7."""
    units = len(text.encode("utf-16-le", "surrogatepass")) // 2
    return units + 6 * len(re.findall(r"[\x00-\x08\x0b\x0c\x0e-\x1f\ufffe\uffff]|_x[0-9A-Fa-f]{4}_", text))


def number_agrees(value, text):
    try:
        expected = float(text)
    except ValueError:
        return False
    if math.isinf(expected) or math.isnan(expected):
        return False
    return value == expected or abs(value - expected) <= 1e-14 * max(abs(value), abs(expected))


def date_agrees(value, text):
    """Whether a date, time or moment read back is the one the JSON text shows ("1 Jan 2021 10:10:10",
    "2 Jan 2021", "10:10:10"), to the second; None when the text is in none of those forms."""
    for form, part in (("%d %b %Y %H:%M:%S", "moment"), ("%d %b %Y", "moment"), ("%H:%M:%S", "time")):
        try:
            shown = datetime.datetime.strptime(text, form)
        except ValueError:
            continue
        if isinstance(value, datetime.timedelta):
            value = datetime.datetime(1899, 12, 30) + value
        if part == "time":
            if isinstance(value, datetime.datetime):
                value = value.time()
            if not isinstance(value, datetime.time):
                return False
            seconds = lambda t: t.hour * 3600 + t.minute * 60 + t.second + t.microsecond / 1e6
            return abs(seconds(value) - seconds(shown.time())) <= 1
        if isinstance(value, datetime.time):
            return False
        if not isinstance(value, datetime.datetime):
            value = datetime.datetime.combine(value, datetime.time())
        return abs((value - shown).total_seconds()) <= 1
    return None


def line_of(number):
    return f"{number}:{number}" if number is not None else None


def summary_of(book):
    """The Summary sheet: its counts, its compared sheets (name, sheet 1, sheet 2, counts), its Differences sheets."""
    counts, sheets, lists = {}, [], []
    section = None
    columns = []
    for row in book["Summary"].iter_rows(values_only=True):
        first = row[0] if row else None
        if first in ("Counts", "Compared sheets", "Differences listed on", "Notices", "Colours of the drawn sheets"):
            section = first
            continue
        if first is None:
            continue
        if section == "Counts":
            counts[first] = row[1]
        elif section == "Compared sheets":
            if first == "Drawn on":
                columns = list(row)
                continue
            sheets.append(dict(zip(columns, row)))
        elif section == "Differences listed on":
            lists.append((first, row[1]))
    return counts, sheets, lists


def summary_links(path):
    """The sheets the Summary's links lead to (the Summary is the first sheet)."""
    with zipfile.ZipFile(path) as archive:
        names = [n for n in archive.namelist() if re.fullmatch(r"xl/worksheets/sheet1\.xml", n)]
        if not names:
            return []
        text = archive.read(names[0]).decode("utf-8")
    targets = []
    for location in re.findall(r'<hyperlink [^>]*location="([^"]*)"', text):
        location = html.unescape(location)
        match = re.fullmatch(r"'(.*)'!A1", location, re.S)
        targets.append(match.group(1).replace("''", "'") if match else location)
    return targets


def source_types(path, wanted):
    """{(sheet, cell): 'number' | 'text' | 'boolean' | 'date'} of the cells `wanted` ({sheet: {cell}}) of an
    xlsx or xls file, as openpyxl or xlrd read it; None when neither does. At most a few million cells are
    looked at: the others stay unknown."""
    kind = FORMATS.get(os.path.splitext(path)[1].lower())
    types = {}
    budget = 3_000_000
    try:
        if kind == "xlsx":
            book = openpyxl.load_workbook(path, data_only=True, read_only=True)
            for sheet in book.worksheets:
                cells = wanted.get(sheet.title)
                if not cells:
                    continue
                places = [openpyxl.utils.cell.coordinate_to_tuple(c) for c in cells]
                last_row = max(r for r, _ in places)
                last_column = max(c for _, c in places)
                for row in sheet.iter_rows(max_row=last_row, max_col=last_column):
                    budget -= len(row)
                    if budget < 0:
                        break
                    for cell in row:
                        if getattr(cell, "value", None) is not None and cell.coordinate in cells:
                            types[(sheet.title, cell.coordinate)] = type_of(cell.value)
            book.close()
        elif kind == "xls":
            import xlrd
            book = xlrd.open_workbook(path)
            names = {xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_BOOLEAN: "boolean",
                     xlrd.XL_CELL_DATE: "date", xlrd.XL_CELL_ERROR: "text"}
            for sheet in book.sheets():
                for cell in wanted.get(sheet.name, ()):
                    r, c = openpyxl.utils.cell.coordinate_to_tuple(cell)
                    if r <= sheet.nrows and c <= sheet.ncols and sheet.cell_type(r - 1, c - 1) in names:
                        types[(sheet.name, cell)] = names[sheet.cell_type(r - 1, c - 1)]
        else:
            return None
    except Exception:  # noqa: BLE001 - a file the other reader refuses is not compared
        return None
    return types


def type_of(value):
    if isinstance(value, bool):
        return "boolean"
    if isinstance(value, (int, float)):
        return "number"
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
        return "date"
    return "text"


def check_value(problems, where, value, text, source):
    """One value of a Differences row against the JSON text (and the source's type)."""
    mine = type_of(value) if value is not None else None
    if value is None:
        if text != "":
            problems.append(f"{where}: no value for {text!r}")
        return
    if mine == "text":
        value = unescaped(value)
        # A text whose file form (escapes included) passes what a cell holds is cut.
        cut = escaped_length(text) > EXCEL_TEXT and trimmed(text).startswith(value.lstrip(" "))
        if not cut and trimmed(value) != trimmed(excel_text(text)) and trimmed(value) != excel_text(trimmed(text)):
            problems.append(f"{where}: text {value[:80]!r} for {text[:80]!r}")
        if source == "number":
            problems.append(f"{where}: a number written as text {value[:40]!r}")
    elif mine == "number":
        if not number_agrees(float(value), text):
            problems.append(f"{where}: number {value!r} for {text[:80]!r}")
        if source == "text":
            problems.append(f"{where}: a text written as number {value!r}")
    elif mine == "boolean":
        if text not in ("True", "False") or (text == "True") != value:
            problems.append(f"{where}: boolean {value!r} for {text[:80]!r}")
    elif mine == "date":
        if source == "text":
            problems.append(f"{where}: a text written as date {value!r}")
        if text == "":
            problems.append(f"{where}: date {value!r} for no value")
        elif date_agrees(value, text) is False:
            problems.append(f"{where}: date {value!r} for {text[:80]!r}")


def differences_rows(book, lists, problems, tag):
    rows = []
    for name, count in lists:
        if name not in book.sheetnames:
            problems.append(f"{tag}: the Summary lists Differences sheet {name!r}, which is missing")
            continue
        these = [r for r in book[name].iter_rows(min_row=2, values_only=True)]
        while these and all(v is None for v in these[-1]):
            these.pop()
        if count != len(these):
            problems.append(f"{tag}: {name!r} has {len(these)} rows, the Summary says {count}")
        rows += these
    return rows


def check_run(program, path1, path2, options, folder, keep, libreoffice):
    """Problems of one comparison, or None when duolex-diff refused the files."""
    tag = f"{os.path.basename(path1)} | {os.path.basename(path2)} {' '.join(options)}".strip()
    problems = []
    code, out, err = run([program, path1, path2, *options, "--format", "json"])
    if code == 2:
        return None, 0
    if code not in (0, 1):
        return [f"{tag}: json run ended with {code}: {err.decode('utf-8', 'replace')[-300:]}"], 0
    objects = [json.loads(line) for line in out.decode("utf-8").splitlines() if line.startswith("{")]
    summary = next((o for o in objects if o["kind"] == "summary"), None)
    differences = [o for o in objects if o["kind"] != "summary"]
    target = os.path.join(folder, "differences.xlsx")
    if os.path.exists(target):
        os.remove(target)
    code2, _, err2 = run([program, path1, path2, *options, "--format", "xlsx", "--output-file", target])
    if code2 != code:
        return [f"{tag}: xlsx run ended with {code2} (json {code}): {err2.decode('utf-8', 'replace')[-300:]}"], 0
    if not os.path.exists(target):
        return [f"{tag}: no workbook written"], 0
    try:
        book = openpyxl.load_workbook(target, read_only=True)
    except Exception as error:  # noqa: BLE001
        problems.append(f"{tag}: openpyxl cannot open the workbook: {error}")
        return finish(problems, target, keep, tag), len(differences)

    counts, sheets, lists = summary_of(book)
    rows = differences_rows(book, lists, problems, tag)
    if len(rows) != len(differences):
        problems.append(f"{tag}: {len(rows)} rows for {len(differences)} differences")
    wanted1, wanted2 = {}, {}
    for difference in differences:
        if difference.get("cell1"):
            wanted1.setdefault(difference["sheet1"], set()).add(difference["cell1"])
        if difference.get("cell2"):
            wanted2.setdefault(difference["sheet2"], set()).add(difference["cell2"])
    types1 = source_types(path1, wanted1) if wanted1 else None
    types2 = source_types(path2, wanted2) if wanted2 else None
    for index, (row, difference) in enumerate(zip(rows, differences)):
        where = f"{tag}: row {index + 2} {json.dumps(difference)[:300]}"
        row = list(row) + [None] * (8 - len(row))
        kind = difference["kind"]
        sheet1, sheet2 = difference.get("sheet1"), difference.get("sheet2")
        if row[0] not in (sheet1, sheet2):
            problems.append(f"{where}: sheet {row[0]!r}")
        if row[3] != KINDS[kind]:
            problems.append(f"{where}: kind {row[3]!r}")
            continue
        if kind.startswith("row") or kind.startswith("column"):
            field = "row" if kind.startswith("row") else "column"
            one, two = line_of(difference.get(field + "1")), line_of(difference.get(field + "2"))
            if kind.endswith("removed") and row[1] != one:
                problems.append(f"{where}: {field} {row[1]!r} in file 1")
            if kind.endswith("added") and row[2] != two:
                problems.append(f"{where}: {field} {row[2]!r} in file 2")
            continue
        cell1, cell2 = difference.get("cell1"), difference.get("cell2")
        if row[1] != cell1:
            problems.append(f"{where}: cell {row[1]!r} in file 1")
        if row[2] != cell2 and not (cell2 and isinstance(row[2], str) and row[2].endswith("!" + cell2)):
            problems.append(f"{where}: cell {row[2]!r} in file 2")
        source1 = types1.get((sheet1, cell1)) if types1 and cell1 else None
        source2 = types2.get((sheet2, cell2)) if types2 and cell2 else None
        if kind != "missing-in-file1":
            check_value(problems, where + " value 1", row[4], difference["text1"], source1)
        if kind != "missing-in-file2":
            check_value(problems, where + " value 2", row[5], difference["text2"], source2)

    if summary:
        for label, field in COUNTS.items():
            if label in counts and field in summary and counts[label] != summary[field]:
                problems.append(f"{tag}: Summary {label} {counts[label]!r}, JSON {summary[field]!r}")
        if counts.get("Differences") != summary["differences"]:
            problems.append(f"{tag}: Summary Differences {counts.get('Differences')!r}, JSON {summary['differences']}")
    # Each compared sheet's counts: its cells' differences, and its rows and columns added and removed.
    columns = {"different": "Different values", "formula-different": "Different formulas",
               "missing-in-file1": "Missing in file 1", "missing-in-file2": "Missing in file 2",
               "row-added": "Rows added", "row-removed": "Rows removed", "column-added": "Columns added",
               "column-removed": "Columns removed"}
    by_sheet = {}
    for difference in differences:
        key = (difference.get("sheet1"), difference.get("sheet2"))
        these = by_sheet.setdefault(key, {})
        these[columns[difference["kind"]]] = these.get(columns[difference["kind"]], 0) + 1
        if not difference["kind"].startswith(("row", "column")):
            these["Differences"] = these.get("Differences", 0) + 1
    listed = {}
    for entry in sheets:
        key = (entry.get("Sheet in file 1"), entry.get("Sheet in file 2"))
        these = listed.setdefault(key, {})
        for column in set(columns.values()) | {"Differences"}:
            these[column] = these.get(column, 0) + (entry.get(column) or 0)
        if entry.get("Drawn on") not in book.sheetnames:
            problems.append(f"{tag}: drawn sheet {entry.get('Drawn on')!r} missing")
    for key, these in by_sheet.items():
        for column, number in these.items():
            if column == "Different formulas" and "--formulas" not in options:
                continue
            if listed.get(key, {}).get(column) != number:
                problems.append(f"{tag}: sheets {key}: Summary {column} {listed.get(key, {}).get(column)!r}, "
                                f"JSON {number}")
    for target_sheet in summary_links(target):
        if target_sheet not in book.sheetnames:
            problems.append(f"{tag}: a Summary link leads to {target_sheet!r}, which is no sheet")
    book.close()

    # No formulas anywhere: read the sheets' XML (openpyxl would hide a cached value behind the formula).
    with zipfile.ZipFile(target) as archive:
        for name in archive.namelist():
            if name.startswith("xl/worksheets/sheet"):
                with archive.open(name) as stream:
                    chunk = b""
                    while True:
                        piece = stream.read(1 << 20)
                        if not piece:
                            break
                        chunk = chunk[-8:] + piece
                        if b"<f>" in chunk or b"<f " in chunk:
                            problems.append(f"{tag}: {name} holds a formula")
                            break

    if libreoffice:
        converted = os.path.join(folder, "converted")
        result = libreoffice_convert(target, "csv", converted)
        if not os.path.exists(os.path.join(converted, "differences.csv")):
            problems.append(f"{tag}: LibreOffice did not open the workbook: {result.stderr.strip()[-200:]}")
        shutil.rmtree(converted, ignore_errors=True)
    return finish(problems, target, keep, tag), len(differences)


def finish(problems, target, keep, tag):
    if problems and keep:
        os.makedirs(keep, exist_ok=True)
        shutil.copy(target, os.path.join(keep, re.sub(r"[^\w.-]+", "_", tag)[:150] + ".xlsx"))
    return problems


def runs_of(folder, args):
    files = sorted(f for f in os.listdir(folder) if os.path.splitext(f)[1].lower() in FORMATS)
    by_format = {}
    for name in files:
        by_format.setdefault(FORMATS[os.path.splitext(name)[1].lower()], []).append(name)
    pairs = []
    for names in by_format.values():
        pairs += [(os.path.join(folder, a), os.path.join(folder, b)) for a, b in zip(names, names[1:])]
    pairs.sort()
    if args.limit:
        pairs = pairs[:args.limit]
    runs = []
    for index, (a, b) in enumerate(pairs):
        runs.append((a, b, []))
        if args.align_every and index % args.align_every == 0:
            runs.append((a, b, ["--align", "both"]))
        if args.formulas_every and index % args.formulas_every == 0:
            runs.append((a, b, ["--formulas"]))
    if args.self:
        runs += [(os.path.join(folder, f), os.path.join(folder, f), []) for f in files[::args.self]]
    return runs


class TooLong(BaseException):
    pass


def too_long(signum, frame):
    raise TooLong()


def work(job):
    program, (a, b, options), keep, libreoffice = job
    tag = f"{os.path.basename(a)} | {os.path.basename(b)} {' '.join(options)}".strip()
    signal.signal(signal.SIGALRM, too_long)
    try:
        with tempfile.TemporaryDirectory(prefix="duolex-wb-") as folder:
            signal.alarm(180)
            try:
                return check_run(program, a, b, options, folder, keep, libreoffice)
            finally:
                signal.alarm(0)
    except TooLong:
        return [f"{tag}: the check took more than 3 minutes (not checked)"], 0
    except Exception as error:  # noqa: BLE001 - a fault of the check itself is reported too
        return [f"{tag}: check failed: {type(error).__name__}: {error}"], 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder", nargs="?",
                        default=os.path.join(here, "..", "..", "shared", "real-workbooks", "files"))
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--limit", type=int, default=0)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--self", type=int, default=0)
    parser.add_argument("--align-every", type=int, default=0)
    parser.add_argument("--formulas-every", type=int, default=0)
    parser.add_argument("--libreoffice", type=int, default=0)
    parser.add_argument("--keep")
    args = parser.parse_args()
    program = os.path.join(args.build, "bin", "duolex-diff")
    runs = runs_of(args.folder, args)
    jobs = [(program, r, args.keep, args.libreoffice and i % args.libreoffice == 0) for i, r in enumerate(runs)]
    checked = refused = differences = problems = 0
    with concurrent.futures.ProcessPoolExecutor(max_workers=args.jobs) as pool:
        for future in concurrent.futures.as_completed([pool.submit(work, job) for job in jobs]):
            found, count = future.result()
            if found is None:
                refused += 1
                continue
            checked += 1
            differences += count
            for problem in found:
                problems += 1
                print(problem, flush=True)
    print(f"{len(runs)} runs: {checked} read back, {refused} refused by duolex-diff; "
          f"{differences} differences checked; {problems} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
