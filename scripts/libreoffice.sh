# Shared by the scripts that make workbooks with LibreOffice (sourced, not run).
# lo_begin sets up a private profile that recalculates every formula on load;
# lo_convert SOURCE.fods FORMAT EXT DEST saves SOURCE in another format.
lo_begin() {
  lo_work=$(mktemp -d)
  trap 'rm -rf "$lo_work"' EXIT
  mkdir -p "$lo_work/profile/user" "$lo_work/out"
  cat > "$lo_work/profile/user/registrymodifications.xcu" <<'XCU'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="ODFRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
XCU
}

# A flat OpenDocument file from the shared styles and a spreadsheet body.
lo_assemble() { # header body destination
  cat "$1" "$2" > "$3"
}

lo_convert() { # source.fods format extension destination
  local name
  name=$(basename "$1" .fods)
  soffice -env:UserInstallation="file://$lo_work/profile" --headless --convert-to "$2" \
          --outdir "$lo_work/out" "$1" >/dev/null 2>&1
  mv "$lo_work/out/$name.$3" "$4"
}
