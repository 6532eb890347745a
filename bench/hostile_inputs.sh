#!/usr/bin/env bash
# Makes the hostile workbooks (once) and opens each in a process of its own.
#   bash bench/hostile_inputs.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target open_benchmark >/dev/null
folder=build/bench-data/hostile
[ -d "$folder" ] || python3 bench/make_hostile_inputs.py "$folder" >/dev/null
for file in "$folder"/*; do
  build/bench/open_benchmark "$file"
done
