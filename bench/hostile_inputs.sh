#!/usr/bin/env bash
# Makes the hostile workbooks (once) and opens each in a process of its own;
# then compares the stray-cell pairs in every mode.
#   bash bench/hostile_inputs.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target open_benchmark >/dev/null
folder=build/bench-data/hostile
[ -f "$folder/record-b.xlsx" ] || python3 bench/make_hostile_inputs.py "$folder" >/dev/null
for file in "$folder"/*; do
  build/bench/open_benchmark "$file"
done

# Stray cells: pairs whose compared block is far larger than the cells they
# hold, compared in every mode, each up to the grid's edge.
cmake --build build --target compare_benchmark >/dev/null
if [ ! -f "$folder/stray-corners-a.xlsx" ]; then
  echo "the stray-cell workbooks are missing: remove $folder to make them all again" >&2
  exit 1
fi
for name in corners far-right strays diagonal spread; do
  a="$folder/stray-$name-a.xlsx" b="$folder/stray-$name-b.xlsx"
  build/bench/compare_benchmark "$a" "$b"
  build/bench/compare_benchmark "$a" "$b" --mode range --sheet1 1 --range1 A1:XFD1048575
  build/bench/compare_benchmark "$a" "$b" --mode rows --sheet1 1 --range1 '$A:$XFD' --end 1048576
  build/bench/compare_benchmark "$a" "$b" --mode columns --sheet1 1 --range1 '$1:$1048576' --end XFD
  build/bench/compare_benchmark "$a" "$b" --mode rows --sheet1 1 --range1 '$A:$XFD' --end 1048576 --identifying A
  build/bench/compare_benchmark "$a" "$b" --mode columns --sheet1 1 --range1 '$1:$1048576' --end XFD --identifying 1
done

# duolex-diff publishing: 20 runs at once into one output folder (the pair it
# holds afterwards must be one run's); a million cells missing from file 1 in
# a run limited to 400 MB of address space, whose half a gigabyte of
# documents must be written whole; and a keyed record of 16,384 cells of
# 32,767 characters each (two gigabytes of drawing in one row), which must
# end with one message and no documents.
publishing_runs() {
  local work=build/bench-data/publishing
  cmake --build build --target duolex-diff >/dev/null
  mkdir -p "$work/out"
  python3 - "$work" <<'PY'
import sys
from pathlib import Path
w = Path(sys.argv[1])
rows = "".join("r%d,1,2,3,4,5,6,7,8,9\n" % r for r in range(2000))
for i in range(20):
    (w / f"a{i}.csv").write_text(f"key,value\nrow,run-{i}-a\n" + rows)
    (w / f"b{i}.csv").write_text(f"key,value\nrow,run-{i}-b\n" + rows)
(w / "many.csv").write_text(("1," * 999 + "1\n") * 1000)
(w / "one.csv").write_text("x\n")
PY
  local start=$(date +%s%N)
  for i in $(seq 0 19); do
    /usr/bin/time -a -o "$work/times" -f "%M" build/bin/duolex-diff "$work/a$i.csv" "$work/b$i.csv" -o "$work/out" >/dev/null &
  done
  wait || true
  local report drawing
  report=$(grep -o 'a[0-9]*\.csv' "$work/out/report.htm" | head -1)
  drawing=$(grep -o 'a[0-9]*\.csv' "$work/out/visualized.htm" | head -1)
  echo "20 runs at once into one folder: $(( ($(date +%s%N) - start) / 1000000 )) ms, peak memory per run up to" \
       "$(sort -n "$work/times" | tail -1) KB; report of $report, drawing of $drawing; left in the folder:" \
       "$(ls -A "$work/out" | tr '\n' ' ')"
  rm -f "$work/times"
  /usr/bin/time -f "a million missing cells at 400 MB of address space: %e s, peak memory %M KB" \
    prlimit --as=$((400 << 20)) build/bin/duolex-diff "$work/one.csv" "$work/many.csv" -o "$work/out" || true
  echo "  documents: $(du -m "$work/out/report.htm" | cut -f1) MB and $(du -m "$work/out/visualized.htm" | cut -f1) MB"
  /usr/bin/time -f "a record of two gigabytes at 400 MB of address space: %e s, peak memory %M KB" \
    prlimit --as=$((400 << 20)) build/bin/duolex-diff "$folder/record-a.xlsx" "$folder/record-b.xlsx" --mode rows \
      --sheet1 1 --identifying A -o "$work/out" || true
}
publishing_runs
