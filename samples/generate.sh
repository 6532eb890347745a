#!/usr/bin/env bash
# Makes the sample workbooks that "Load Sample/Example Files" offers, with
# LibreOffice, from the bodies in source/ and the styles the test fixtures
# share. The outputs are committed; the build copies them beside the program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../scripts/libreoffice.sh"
lo_begin
for name in sample1 sample2; do
  lo_assemble "$here/../tests/fixtures/source/header.inc" "$here/source/$name.body.xml" "$lo_work/$name.fods"
  lo_convert "$lo_work/$name.fods" "xls:MS Excel 97" xls "$here/$name.xls"
done
