#!/usr/bin/python3
"""Compares the formulas Duolex reads with an independent reading of the same workbooks.

    tools/formula_agreement.py [FOLDER] [--format xls] [--match TEXT] [--limit N] [--out DIR]

For every workbook of FOLDER (by default ../shared/real-workbooks/files beside the source
tree), ours is `build/bin/cell_dump --formulas FILE`; theirs is openpyxl's reading: xlsx,
xlsm, xltx and xltm read directly (the formulas as stored, shared formulas expanded into
each cell by openpyxl's Translator), xls and ods first saved as xlsx by LibreOffice
headless (copies in a private temporary folder, with a private profile, a batch of files
per start; a file a batch missed is tried alone).

Only notation is normalised, on both sides alike, before comparing:
- the `_xlfn.`, `_xlws.` and `_xludf.` prefixes of newer and user-defined functions, which
  the files store and Excel does not show;
- the braces of array formulas (`{=...}`): ours writes them, openpyxl gives the formula of
  the array's first cell and its range, which is expanded over the range;
- the names LibreOffice gives, when saving as xlsx, to what it cannot write in Excel's
  terms: its own function spellings (`COM.MICROSOFT.`, `ORG.OPENOFFICE.` prefixes), and its
  union operator `~` where Excel writes `,`.
Everything else counts as a difference and is grouped by its likely cause.

Prints a line per file and the totals; with --out writes files.tsv, cells.tsv (each
formula that differs or only one side holds) and summary.txt there.
"""

import argparse
import collections
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile

try:
    import openpyxl
    import openpyxl.worksheet._reader
    from openpyxl.utils.cell import range_boundaries, get_column_letter
except ImportError:
    sys.exit("formula_agreement: needs openpyxl (run it with /usr/bin/python3 on Debian)")

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DIRECT = {".xlsx", ".xlsm", ".xltx", ".xltm"}
CONVERTED = {".xls", ".ods"}
BATCH = 40
BATCH_SECONDS = 900
ALONE_SECONDS = 180
DUMP_SECONDS = 120
EXAMPLES = 5

# Formula text, token by token: strings, quoted sheet names, error literals, numbers,
# names (functions, references, defined names) and single characters.
TOKEN = re.compile(r'"(?:[^"]|"")*"|\'(?:[^\']|\'\')*\'|#[A-Z0-9/_]+[!?]?|'
                   r'\d+(?:\.\d*)?(?:[Ee][+-]?\d+)?|\.\d+(?:[Ee][+-]?\d+)?|'
                   r'[A-Za-z_\\$\[\]][\w.$\[\]]*|\s+|.', re.S)
BOOK = re.compile(r"\[\d+\]")
NUMBER = re.compile(r'^(?:\d+(?:\.\d*)?|\.\d+)(?:[Ee][+-]?\d+)?$')
CELL = re.compile(r'^\$?[A-Za-z]{1,3}\$?\d+$|^\$?[A-Za-z]{1,3}$|^\$?\d+$')
PREFIXES = re.compile(r'(?<![\w.])_(?:xlfn|xlws|xludf)\.', re.I)
LIBREOFFICE_PREFIXES = re.compile(r'(?<![\w.])(?:COM\.MICROSOFT|ORG\.OPENOFFICE|ORG\.LIBREOFFICE)\.', re.I)


def tokens(text):
    return TOKEN.findall(text)


def outside_strings(text, change):
    """Applies `change` to the parts of a formula outside its string literals."""
    parts = re.split(r'("(?:[^"]|"")*")', text)
    return "".join(part if i % 2 else change(part) for i, part in enumerate(parts))


def normalised(formula):
    text = formula
    if text.startswith("{") and text.endswith("}"):
        text = text[1:-1]
    text = outside_strings(text, lambda part: LIBREOFFICE_PREFIXES.sub("", PREFIXES.sub("", part)).replace("~", ","))
    return text


def cause_of(ours, theirs):
    """The likely cause of a difference between two normalised formulas."""
    if ours.startswith("=<"):
        return "ours undecodable"
    if "MULTIPLE.OPERATIONS" in theirs.upper():
        return "data table written by LibreOffice as MULTIPLE.OPERATIONS"
    constants = lambda text: re.sub(r"\b(TRUE|FALSE)\(\)", r"\1", text.replace("NA()", "#N/A"))
    if outside_strings(theirs, constants) == ours:
        return "TRUE(), FALSE() and NA() for the constants TRUE, FALSE and #N/A (LibreOffice's spelling)"
    squeeze = lambda text: outside_strings(text, lambda part: re.sub(r"\s+", "", part))
    if squeeze(ours) == squeeze(theirs):
        return "spaces and line breaks"
    if ours.upper() == theirs.upper():
        return "letter case"
    if ours.replace("$", "") == theirs.replace("$", ""):
        return "absolute marks ($)"
    a, b = tokens(ours), tokens(theirs)
    if [t for t in a if not t.isspace()] == [t for t in b if not t.isspace()]:
        return "spaces and line breaks"
    unquote = lambda text: outside_strings(text, lambda part: part.replace("'", ""))
    if unquote(ours) == unquote(theirs):
        return "sheet name quoting"
    if len(a) == len(b):
        kinds = set()
        for i, (x, y) in enumerate(zip(a, b)):
            if x == y:
                continue
            if BOOK.search(x) and BOOK.search(y) and BOOK.sub("", x) == BOOK.sub("", y):
                kinds.add("external workbook numbers")
            elif i + 1 < len(a) and a[i + 1] == "(" and re.match(r"^[A-Za-z_][\w.]*$", x):
                kinds.add("function names")
            elif NUMBER.match(x) and NUMBER.match(y) and float(x) == float(y):
                kinds.add("number notation")
            elif x.startswith('"') and y.startswith('"'):
                kinds.add("string literals")
            elif CELL.match(x.split("!")[-1]) and CELL.match(y.split("!")[-1]):
                kinds.add("references")
            elif x.startswith("#") or y.startswith("#"):
                kinds.add("error literal in place of another token")
            else:
                kinds.add("names (defined names, sheets)")
        if len(kinds) == 1:
            return kinds.pop()
        if kinds:
            return " and ".join(sorted(kinds))
    if "#REF!" in ours or "#REF!" in theirs:
        return "#REF! on one side"
    if "#NAME?" in theirs:
        return "#NAME? on their side"
    return "other"


def cause_of_one_side(kind, formula):
    """The likely cause of a formula only one side holds."""
    if kind == "only-theirs" and formula in ("=TRUE()", "=FALSE()"):
        return "only theirs: a logical constant LibreOffice saves as a formula"
    if kind == "only-theirs" and formula == "=":
        return "only theirs: an error constant LibreOffice saves as an empty formula"
    return kind.replace("-", " ")


# Ours ---------------------------------------------------------------------------------

def unescape(text):
    out = []
    i = 0
    while i < len(text):
        ch = text[i]
        if ch == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "r": "\r", "t": "\t", "\\": "\\"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(ch)
            i += 1
    return "".join(out)


def our_formulas(cell_dump, path):
    """{sheet name: {cell: formula}} in sheet order, as cell_dump --formulas prints them."""
    run = subprocess.run([cell_dump, "--formulas", path], capture_output=True, timeout=DUMP_SECONDS)
    if run.returncode != 0:
        lines = run.stderr.decode("utf-8", "replace").strip().splitlines()
        raise RuntimeError(lines[-1] if lines else "cell_dump failed")
    sheets = collections.OrderedDict()
    current = None
    for line in run.stdout.decode("utf-8", "replace").splitlines():
        if line.startswith("# sheet "):
            match = re.match(r'# sheet \d+ "(.*)"( \(no cells\))?$', line)
            current = sheets.setdefault(match.group(1) if match else line, {})
            continue
        if line.startswith("#") or current is None:
            continue
        fields = line.split("\t")
        if len(fields) >= 3:
            current[fields[0].rsplit("!", 1)[-1]] = unescape(fields[2])
    return sheets


# Theirs -------------------------------------------------------------------------------

def sheet_parts(path):
    """{sheet name: part name} of an xlsx package, for what openpyxl does not keep."""
    ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
          "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
          "p": "http://schemas.openxmlformats.org/package/2006/relationships"}
    with zipfile.ZipFile(path) as package:
        book = ElementTree.fromstring(package.read("xl/workbook.xml"))
        rels = ElementTree.fromstring(package.read("xl/_rels/workbook.xml.rels"))
    targets = {rel.get("Id"): rel.get("Target") for rel in rels.findall("p:Relationship", ns)}
    parts = {}
    for sheet in book.findall("m:sheets/m:sheet", ns):
        target = targets.get(sheet.get("{%s}id" % ns["r"]), "")
        parts[sheet.get("name")] = target.lstrip("/") if target.startswith("/") else "xl/" + target
    return parts


def data_tables(path):
    """{sheet name: {cell: "{=TABLE(r1,r2)}"}}: openpyxl keeps no data table's inputs."""
    tables = {}
    try:
        parts = sheet_parts(path)
        with zipfile.ZipFile(path) as package:
            for name, part in parts.items():
                if part not in package.namelist():
                    continue
                with package.open(part) as stream:
                    for _, element in ElementTree.iterparse(stream):
                        if not element.tag.endswith("}c"):
                            continue
                        for formula in element:
                            if formula.tag.endswith("}f") and formula.get("t") == "dataTable":
                                r1, r2 = formula.get("r1", ""), formula.get("r2", "")
                                if formula.get("dt2D") in ("1", "true"):
                                    text = "{=TABLE(%s,%s)}" % (r1, r2)
                                elif formula.get("dtr") in ("1", "true"):
                                    text = "{=TABLE(%s,)}" % r1
                                else:
                                    text = "{=TABLE(,%s)}" % r1
                                for cell in cells_of(formula.get("ref") or element.get("r")):
                                    tables.setdefault(name, {})[cell] = text
                        element.clear()
    except (KeyError, zipfile.BadZipFile, ElementTree.ParseError):
        pass
    return tables


def cells_of(reference):
    low_column, low_row, high_column, high_row = range_boundaries(reference)
    return ["%s%d" % (get_column_letter(c), r)
            for r in range(low_row, high_row + 1) for c in range(low_column, high_column + 1)]


def their_formulas(path):
    # Cells a merge covers keep their formulas, as in Excel; openpyxl would blank them.
    openpyxl.worksheet._reader.WorksheetReader.bind_merged_cells = lambda reader: None
    book = openpyxl.load_workbook(path, data_only=False)
    sheets = collections.OrderedDict()
    tables = data_tables(path)
    for name in book.sheetnames:
        sheet = book[name]
        cells = sheets.setdefault(name, {})
        if not hasattr(sheet, "iter_rows"):
            continue
        arrays = getattr(sheet, "formula_attributes", {})
        for row in sheet.iter_rows():
            for cell in row:
                if cell.data_type != "f" or not isinstance(cell.value, str):
                    continue
                attributes = arrays.get(cell.coordinate, {})
                if attributes.get("t") == "array":
                    for each in cells_of(attributes.get("ref") or cell.coordinate):
                        cells[each] = "{" + cell.value + "}"
                elif cell.value != "=" or cell.coordinate not in tables.get(name, {}):
                    cells.setdefault(cell.coordinate, cell.value)
        cells.update(tables.get(name, {}))
    return sheets


class LibreOffice:
    """Saves copies of workbooks as xlsx, a batch per start, with a private profile."""

    def __init__(self, work):
        self.program = shutil.which("soffice") or shutil.which("libreoffice")
        self.work = work
        self.profile = "file://" + os.path.join(work, "profile")

    def run(self, files, seconds):
        command = [self.program, "-env:UserInstallation=" + self.profile, "--headless", "--norestore",
                   "--convert-to", "xlsx", "--outdir", os.path.join(self.work, "out")] + files
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        try:
            process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            lock = os.path.join(self.work, "profile", "user", ".lock")
            if os.path.exists(lock):
                os.remove(lock)

    def convert(self, paths):
        """{path: converted xlsx path, or None}."""
        if not paths or not self.program:
            return {path: None for path in paths}
        for sub in ("in", "out"):
            shutil.rmtree(os.path.join(self.work, sub), ignore_errors=True)
            os.makedirs(os.path.join(self.work, sub))
        copies = {}
        for k, path in enumerate(paths):
            # Numbered copies: two files of one name but for the extension stay apart.
            copy = os.path.join(self.work, "in", "%d%s" % (k, os.path.splitext(path)[1].lower()))
            shutil.copyfile(path, copy)
            copies[path] = copy
        self.run(list(copies.values()), BATCH_SECONDS)
        result = {}
        for path, copy in copies.items():
            converted = os.path.join(self.work, "out", os.path.splitext(os.path.basename(copy))[0] + ".xlsx")
            if not os.path.exists(converted):
                self.run([copy], ALONE_SECONDS)
            result[path] = converted if os.path.exists(converted) else None
        return result


# Comparing ----------------------------------------------------------------------------

def pair_sheets(ours, theirs):
    """(our sheet, their sheet) pairs: by name, then the rest by position."""
    pairs = []
    left_ours = [name for name in ours if name not in theirs]
    left_theirs = [name for name in theirs if name not in ours]
    for name in ours:
        if name in theirs:
            pairs.append((name, name))
    for a, b in zip(left_ours, left_theirs):
        pairs.append((a, b))
    for a in left_ours[len(left_theirs):]:
        pairs.append((a, None))
    for b in left_theirs[len(left_ours):]:
        pairs.append((None, b))
    return pairs


def compare(name, ours, theirs, rows):
    counts = collections.Counter()
    for sheet_ours, sheet_theirs in pair_sheets(ours, theirs):
        a = ours.get(sheet_ours, {}) if sheet_ours is not None else {}
        b = theirs.get(sheet_theirs, {}) if sheet_theirs is not None else {}
        counts["ours"] += len(a)
        counts["theirs"] += len(b)
        sheet = sheet_ours if sheet_ours is not None else sheet_theirs
        for cell in sorted(set(a) | set(b), key=cell_order):
            if cell not in b:
                counts["only ours"] += 1
                rows.append((name, sheet, cell, "only-ours", cause_of_one_side("only-ours", a[cell]), a[cell], ""))
            elif cell not in a:
                counts["only theirs"] += 1
                rows.append((name, sheet, cell, "only-theirs", cause_of_one_side("only-theirs", b[cell]), "",
                             b[cell]))
            elif normalised(a[cell]) == normalised(b[cell]):
                counts["equal"] += 1
            else:
                counts["different"] += 1
                rows.append((name, sheet, cell, "different", cause_of(normalised(a[cell]), normalised(b[cell])),
                             a[cell], b[cell]))
    return counts


def cell_order(cell):
    match = re.match(r"([A-Z]+)(\d+)", cell)
    if not match:
        return (0, 0, cell)
    column = 0
    for letter in match.group(1):
        column = column * 26 + ord(letter) - 64
    return (int(match.group(2)), column, cell)


def clip(text, limit=200):
    text = text.replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")
    return text if len(text) <= limit else text[:limit] + "..."


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", nargs="?", default=os.path.join(ROOT, "..", "shared", "real-workbooks", "files"))
    parser.add_argument("--format", action="append", default=[],
                        help="only workbooks of this extension (xls, xlsx, ods, ...); may be repeated")
    parser.add_argument("--match", default="", help="only workbooks whose file name contains TEXT")
    parser.add_argument("--limit", type=int, default=0, help="at most N workbooks")
    parser.add_argument("--out", help="write files.tsv, cells.tsv and summary.txt into DIR")
    parser.add_argument("--cell-dump", default=os.path.join(ROOT, "build", "bin", "cell_dump"))
    args = parser.parse_args()

    formats = {"." + f.lower().lstrip(".") for f in args.format} or (DIRECT | CONVERTED)
    files = sorted(os.path.join(args.folder, f) for f in os.listdir(args.folder)
                   if os.path.splitext(f)[1].lower() in formats and args.match in f)
    if args.limit:
        files = files[:args.limit]
    if not os.access(args.cell_dump, os.X_OK):
        sys.exit("formula_agreement: %s is not built" % args.cell_dump)

    totals = collections.Counter()
    file_rows = []
    cell_rows = []
    work = tempfile.mkdtemp(prefix="formula-agreement-")
    try:
        office = LibreOffice(work)
        for start in range(0, len(files), BATCH):
            batch = files[start:start + BATCH]
            converted = office.convert([f for f in batch if os.path.splitext(f)[1].lower() in CONVERTED])
            for path in batch:
                name = os.path.basename(path)
                extension = os.path.splitext(path)[1].lower()
                theirs_path = converted.get(path) if extension in CONVERTED else path
                status = "compared"
                counts = collections.Counter()
                try:
                    ours = our_formulas(args.cell_dump, path)
                except (RuntimeError, subprocess.TimeoutExpired) as error:
                    status = "ours unreadable: %s" % error
                if status == "compared" and theirs_path is None:
                    status = "not converted by LibreOffice"
                if status == "compared":
                    try:
                        theirs = their_formulas(theirs_path)
                    except Exception as error:  # openpyxl's failures come in every kind
                        status = "theirs unreadable: %s: %s" % (type(error).__name__, error)
                if status == "compared":
                    counts = compare(name, ours, theirs, cell_rows)
                    totals.update(counts)
                    totals["files compared"] += 1
                else:
                    totals["files not compared"] += 1
                file_rows.append((name, extension.lstrip("."), status, counts))
                print("%s\t%s\tours %d\ttheirs %d\tequal %d\tdifferent %d\tonly ours %d\tonly theirs %d" % (
                    name, status, counts["ours"], counts["theirs"], counts["equal"], counts["different"],
                    counts["only ours"], counts["only theirs"]), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    summary = summarise(files, file_rows, cell_rows, totals)
    print()
    print(summary, end="")
    if args.out:
        os.makedirs(args.out, exist_ok=True)
        with open(os.path.join(args.out, "files.tsv"), "w", encoding="utf-8") as out:
            out.write("file\tformat\tstatus\tours\ttheirs\tequal\tdifferent\tonly_ours\tonly_theirs\n")
            for name, extension, status, counts in file_rows:
                out.write("\t".join([name, extension, status] + [str(counts[k]) for k in (
                    "ours", "theirs", "equal", "different", "only ours", "only theirs")]) + "\n")
        with open(os.path.join(args.out, "cells.tsv"), "w", encoding="utf-8") as out:
            out.write("file\tsheet\tcell\tkind\tcause\tours\ttheirs\n")
            for row in cell_rows:
                out.write("\t".join(clip(field, 10_000) for field in row) + "\n")
        with open(os.path.join(args.out, "summary.txt"), "w", encoding="utf-8") as out:
            out.write(summary)


def summarise(files, file_rows, cell_rows, totals):
    lines = ["Formula agreement: %d workbooks, %d compared, %d not compared" % (
        len(files), totals["files compared"], totals["files not compared"])]
    lines.append("formula cells: ours %d, theirs %d; equal %d, different %d, only ours %d, only theirs %d" % (
        totals["ours"], totals["theirs"], totals["equal"], totals["different"], totals["only ours"],
        totals["only theirs"]))
    both = totals["equal"] + totals["different"]
    if both:
        lines.append("agreement where both hold a formula: %.2f%%" % (100.0 * totals["equal"] / both))
    not_compared = [(name, status) for name, _, status, _ in file_rows if status != "compared"]
    if not_compared:
        lines.append("")
        lines.append("not compared:")
        lines.extend("  %s: %s" % row for row in not_compared)
    groups = collections.OrderedDict()
    for row in cell_rows:
        key = row[4]
        groups.setdefault(key, []).append(row)
    if groups:
        lines.append("")
        lines.append("differences by cause (with examples: file, cell, ours -> theirs):")
        for key, rows in sorted(groups.items(), key=lambda item: -len(item[1])):
            lines.append("  %s: %d cells in %d files" % (key, len(rows), len({r[0] for r in rows})))
            # Examples from as many files as there are, then more of the first.
            first_of_each = {}
            for row in rows:
                first_of_each.setdefault(row[0], row)
            examples = list(first_of_each.values())[:EXAMPLES]
            examples += [row for row in rows if row not in examples][:EXAMPLES - len(examples)]
            for name, sheet, cell, kind, cause, ours, theirs in examples:
                lines.append("    %s %s!%s: %s -> %s" % (name, sheet, cell, clip(ours or "(none)", 120),
                                                        clip(theirs or "(none)", 120)))
    busiest = sorted(((counts["different"] + counts["only ours"] + counts["only theirs"], name)
                      for name, _, _, counts in file_rows), reverse=True)
    busiest = [(n, name) for n, name in busiest if n][:10]
    if busiest:
        lines.append("")
        lines.append("files with the most formulas to look at:")
        lines.extend("  %6d  %s" % row for row in busiest)
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    main()
