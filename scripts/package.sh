#!/usr/bin/env bash
# Makes the Debian package (build/duolex_VERSION_ARCH.deb) from the build in
# build/ and checks what it holds and needs. With --install (a throwaway
# machine, as root: CI) it also installs the package with apt, which fetches
# what it declares, and runs the installed programs.
set -euo pipefail
cd "$(dirname "$0")/.."
log=$(mktemp)
(cd build && cpack -G DEB) >"$log" 2>&1 || { cat "$log" >&2; rm -f "$log"; exit 1; }
rm -f "$log"
deb=$(ls -t build/duolex_*.deb | head -n 1)
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/duolex ./usr/bin/duolex-diff ./usr/share/applications/duolex.desktop \
            ./usr/share/duolex/Samples/sample1.xls ./usr/share/duolex/Samples/sample2.xls \
            ./usr/share/icons/hicolor/64x64/apps/duolex.png ./usr/share/man/man1/duolex-diff.1.gz; do
  grep -q " $file\$" <<<"$contents" || { echo "package.sh: $deb lacks $file" >&2; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6webenginewidgets6 libqt6webenginecore6-bin qt6-qpa-plugins libzip4 libgsf-1-114 libexpat1; do
  grep -q "\b$package\b" <<<"$depends" || { echo "package.sh: $deb does not depend on $package" >&2; exit 1; }
done
# Unpacked anywhere, the programs find their files beside them.
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
env -u DISPLAY "$unpacked/usr/bin/duolex" --help | grep -qx "Sample workbooks: $unpacked/usr/share/duolex/Samples"
rm -rf "$unpacked"
echo "$deb"
if [ "${1:-}" = "--install" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y --no-install-recommends "./$deb" >/dev/null
  env -u DISPLAY duolex --help | grep -qx "Sample workbooks: /usr/share/duolex/Samples"
  out=$(mktemp -d)
  status=0
  duolex-diff /usr/share/duolex/Samples/sample1.xls /usr/share/duolex/Samples/sample2.xls -o "$out/new" || status=$?
  rm -rf "$out"
  [ "$status" -eq 1 ] # the samples differ by design
  desktop-file-validate /usr/share/applications/duolex.desktop
  echo "installed and ran /usr/bin/duolex and /usr/bin/duolex-diff"
fi
