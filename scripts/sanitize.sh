#!/usr/bin/env bash
# Builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-sanitize/ and runs it, leaks checked. By default the layers
# below the windows (readers, spreadsheet, engine, report, command-line
# tool); --all adds the window tests, run without leak checking, since the
# browser engine keeps memory to the end on purpose.
#   bash scripts/sanitize.sh [--all]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
windows=OFF
[ "${1:-}" = "--all" ] && windows=ON
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUOLEX_SANITIZE=ON \
  -DDUOLEX_BUILD_BENCHMARKS=OFF -DDUOLEX_BUILD_WINDOW_TESTS=$windows >/dev/null
if [ $windows = ON ]; then
  cmake --build build-sanitize
else
  cmake --build build-sanitize --target common_tests workbook_tests spreadsheet_tests report_tests engine_tests \
    cli_tests corpus_tests duolex-diff
fi
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Full stacks, so that the suppressions (leaks of libraries) can match.
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 ctest --test-dir build-sanitize --output-on-failure -LE windows
if [ $windows = ON ]; then
  # The browser engine, not built with the sanitizers, frees some objects
  # with a size of its own: that check stays off for the windows.
  ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0 ctest --test-dir build-sanitize --output-on-failure -L windows
fi
