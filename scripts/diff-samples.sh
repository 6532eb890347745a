#!/usr/bin/env bash
# Builds Duolex and compares the two sample workbooks with duolex-diff;
# the documents go to the folder given (default /tmp/duolex-samples).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >/dev/null
out="${1:-/tmp/duolex-samples}"
mkdir -p "$out"
status=0
build/bin/duolex-diff build/bin/Samples/sample1.xls build/bin/Samples/sample2.xls -o "$out" || status=$?
echo "report.htm and visualized.htm are in $out"
# 1 means the samples differ, which they do by design.
[ "$status" -le 1 ]
