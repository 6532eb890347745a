#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, starts each from the test
# fixtures and fuzz/corpus/, and runs each for SECONDS (default 60).
#   bash scripts/fuzz.sh [SECONDS] [HARNESS...]
# Findings land in build-fuzz/findings/HARNESS/; each run's final figures
# (executions, peak memory) are printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(fuzz_xlsx fuzz_ods fuzz_csv fuzz_xls fuzz_address fuzz_crypto fuzz_xml_scanner)

bash scripts/install-deps.sh
need=()
for package in clang-14 libclang-rt-14-dev libgsf-bin unzip; do
  dpkg -s "$package" >/dev/null 2>&1 || need+=("$package")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}"
fi

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDUOLEX_FUZZ=ON -DDUOLEX_BUILD_TESTS=OFF -DDUOLEX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz --target "${harnesses[@]}"

starts=build-fuzz/starts
rm -rf "$starts"
mkdir -p "$starts"/{fuzz_xlsx,fuzz_ods,fuzz_csv,fuzz_xls,fuzz_address,fuzz_crypto,fuzz_xml_scanner}
fixtures=tests/fixtures
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for book in "$fixtures"/*.xlsx; do
  name=$(basename "$book" .xlsx)
  # The encrypted fixtures are no zip packages: they have no parts to start from.
  rm -rf "$scratch/x" && mkdir "$scratch/x"
  unzip -q "$book" -d "$scratch/x" 2>/dev/null || continue
  # The parts the harness cuts its input into, joined by zero bytes.
  for part in xl/workbook.xml xl/_rels/workbook.xml.rels xl/worksheets/sheet1.xml xl/sharedStrings.xml xl/styles.xml; do
    cat "$scratch/x/$part" 2>/dev/null || true
    printf '\0'
  done | head -c -1 >"$starts/fuzz_xlsx/$name.parts"
done
# The scanner's inputs: the sheets and shared strings of the xlsx fixtures,
# and the larger parts of the ods ones, as they are.
for book in "$fixtures"/*.xlsx "$fixtures"/*.xlsm; do
  name=$(basename "$book")
  for part in xl/worksheets/sheet1.xml xl/sharedStrings.xml; do
    unzip -p "$book" "$part" >"$starts/fuzz_xml_scanner/$name.$(basename "$part")" 2>/dev/null || true
  done
done
for book in "$fixtures"/*.ods; do
  unzip -p "$book" content.xml >"$starts/fuzz_xml_scanner/$(basename "$book").content.xml" 2>/dev/null || true
done
for book in "$fixtures"/*.ods; do
  name=$(basename "$book" .ods)
  { unzip -p "$book" content.xml; printf '\0'; unzip -p "$book" styles.xml; } >"$starts/fuzz_ods/$name.parts"
done
cp "$fixtures"/*.csv "$starts/fuzz_csv/"
for book in "$fixtures"/*.xls; do
  name=$(basename "$book" .xls)
  (cd "$scratch" && gsf cat "$OLDPWD/$book" Workbook >"$OLDPWD/$starts/fuzz_xls/$name.biff" 2>/dev/null) || true
done
cp "$fixtures"/simple.xls "$starts/fuzz_xls/"
# The encryption headers of the encrypted fixtures with what they encrypt:
# the scheme's byte, the header's length (two bytes), header, data.
start_input() { # scheme header data output
  python3 -c 'import struct,sys; h=open(sys.argv[2],"rb").read(); d=open(sys.argv[3],"rb").read()[:65536]
open(sys.argv[4],"wb").write(bytes([int(sys.argv[1])]) + struct.pack("<H", len(h)) + h + d)' "$@"
}
for book in "$fixtures"/encrypted-*.xlsx "$fixtures"/agile-*.xlsx "$fixtures"/standard-*.xlsx; do
  name=$(basename "$book" .xlsx)
  (cd "$scratch" && gsf cat "$OLDPWD/$book" EncryptionInfo >info && gsf cat "$OLDPWD/$book" EncryptedPackage >package) \
    && start_input 0 "$scratch/info" "$scratch/package" "$starts/fuzz_crypto/$name"
done
for book in "$fixtures"/encrypted-*.xls "$fixtures"/default-*.xls; do
  name=$(basename "$book" .xls)
  stream=Workbook scheme=1
  [ "$name" = encrypted-xor-95 ] && stream=Book scheme=2
  (cd "$scratch" && gsf cat "$OLDPWD/$book" $stream >stream) || continue
  # FILEPASS follows the BOF.
  python3 -c 'import struct,sys; s=open(sys.argv[1],"rb").read(); b=4+struct.unpack_from("<H",s,2)[0]
open(sys.argv[2],"wb").write(s[b+4:b+4+struct.unpack_from("<H",s,b+2)[0]])' "$scratch/stream" "$scratch/filepass"
  start_input $scheme "$scratch/filepass" "$scratch/stream" "$starts/fuzz_crypto/$name"
done
for book in "$fixtures"/encrypted-*.ods; do
  unzip -p "$book" META-INF/manifest.xml >"$scratch/manifest"
  : >"$scratch/empty"
  start_input 3 "$scratch/manifest" "$scratch/empty" "$starts/fuzz_crypto/$(basename "$book" .ods)"
done
# Workbook streams of Excel 2.x to 5/95, which no fixture holds.
python3 fuzz/old_biff_starts.py "$starts/fuzz_xls"

mkdir -p build-fuzz/findings build-fuzz/corpus
summary=build-fuzz/summary.txt
: >"$summary"
for harness in "${harnesses[@]}"; do
  corpus=build-fuzz/corpus/$harness
  findings=build-fuzz/findings/$harness
  mkdir -p "$corpus" "$findings"
  committed=fuzz/corpus/${harness#fuzz_}
  [ -d "$committed" ] || committed=
  echo "== $harness for $seconds s"
  stamp=$(mktemp)
  status=0
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:fast_unwind_on_malloc=0 LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
    ./build-fuzz/fuzz/"$harness" "$corpus" "$starts/$harness" $committed \
      -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=262144 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$findings/" 2>"build-fuzz/$harness.log" || status=$?
  runs=$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/$harness.log" | grep -o '[0-9]*$' || echo '?')
  peak=$(grep -ao 'stat::peak_rss_mb: *[0-9]*' "build-fuzz/$harness.log" | grep -o '[0-9]*$' || echo '?')
  found=$(find "$findings" -type f -newer "$stamp" | wc -l)
  rm -f "$stamp"
  echo "$harness: $runs executions, peak $peak MB, $found new findings (exit $status)" | tee -a "$summary"
done
cat "$summary"
