#!/usr/bin/env bash
# Makes the hostile workbooks (once) and opens each in a process of its own;
# then compares the stray-cell pairs in every mode.
#   bash bench/hostile_inputs.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target open_benchmark >/dev/null
folder=build/bench-data/hostile
[ -d "$folder" ] || python3 bench/make_hostile_inputs.py "$folder" >/dev/null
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
