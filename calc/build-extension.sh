#!/usr/bin/env bash
# Builds the Calc extension (.oxt): the add-in's Python, its interface compiled with
# LibreOffice's SDK tool unoidl-write, the function descriptions and libtarnavo3.so, and with
# --windows the two Windows DLLs beside it (the add-in loads the one of the office's width).
#   calc/build-extension.sh [--library FILE] [--output FILE] [--windows] [--win32 DIR] [--win64 DIR]
# Without --library, builds build/release/libtarnavo3.so first (TNV_BUILD_DIR chooses the
# build folder, default build/). Default output: build/release/tarnavo3-calc.oxt
# --windows packs Tarnavo3.dll from the 32-bit cross build folder and Tarnavo3_x64.dll from
# the 64-bit one (build/win32 and build/win64, or --win32 DIR and --win64 DIR, which imply it),
# and names the three platforms in the extension's description.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TNV_BUILD_DIR:-$root/build}
library="" output="$build/release/tarnavo3-calc.oxt"
windows=0 win32=$root/build/win32 win64=$root/build/win64
usage="usage: $0 [--library FILE] [--output FILE] [--windows] [--win32 DIR] [--win64 DIR]"
while [ $# -gt 0 ]; do
  case $1 in
    --library) library=$2; shift 2 ;;
    --output) output=$2; shift 2 ;;
    --windows) windows=1; shift ;;
    --win32) win32=$2; windows=1; shift 2 ;;
    --win64) win64=$2; windows=1; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
dlls=()
if [ "$windows" = 1 ]; then
  dlls=("$win32/Tarnavo3.dll" "$win64/Tarnavo3_x64.dll")
  for f in "${dlls[@]}"; do
    [ -f "$f" ] || { echo "$0: missing $f (cross-build it: scripts/test.sh builds build/win32 and build/win64)" >&2; exit 1; }
  done
fi

office=${TNV_OFFICE_PROGRAM:-/usr/lib/libreoffice/program}
idl_writer=${TNV_UNOIDL_WRITE:-/usr/lib/libreoffice/sdk/bin/unoidl-write}
if [ ! -x "$idl_writer" ] || [ ! -f "$office/types.rdb" ]; then
  echo "$0: needs LibreOffice and its SDK (Debian libreoffice-dev): bash .ci/install-deps --calc" >&2
  exit 1
fi
if [ -z "$library" ]; then
  cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release -DTNV_BUILD_TESTS=OFF > /dev/null
  cmake --build "$build/release" --target tarnavo3 -j2
  library="$build/release/libtarnavo3.so"
fi

src="$root/calc"
stage=$(mktemp -d "${TMPDIR:-/tmp}/tnv-oxt.XXXXXX")
trap 'rm -rf "$stage"' EXIT
cp -r "$src/META-INF" "$src/pythonpath" "$src/addin.py" "$src/description.xml" \
      "$src/description-en.txt" "$src/CalcAddIns.xcu" "$src/Settings.xcs" "$stage/"
find "$stage/pythonpath" -name __pycache__ -prune -exec rm -rf {} +
mkdir "$stage/lib"
cp "$library" "$stage/lib/libtarnavo3.so"
# The platforms the extension installs on: this machine's for the shared library, and both
# Windows widths when it carries the DLLs.
case $(uname -m) in
  x86_64) platforms=linux_x86_64 ;;
  aarch64) platforms=linux_aarch64 ;;
  *) platforms=linux_$(uname -m) ;;
esac
for f in "${dlls[@]}"; do cp "$f" "$stage/lib/"; done
[ ${#dlls[@]} = 0 ] || platforms="$platforms,windows_x86,windows_x86_64"
sed -i "s|^  <version value=\(.*\)$|&\n  <platform value=\"$platforms\"/>|" "$stage/description.xml"
"$idl_writer" "$office/types.rdb" "$office/types/offapi.rdb" "$src/idl" "$stage/types.rdb"

mkdir -p "$(dirname "$output")"
rm -f "$output"
# The manifest first, as office packages have it; every file stored with its relative path.
(cd "$stage" && python3 - "$output" <<'PY'
import os, sys, zipfile
names = ["META-INF/manifest.xml"] + sorted(
    os.path.relpath(os.path.join(d, f)) for d, _, files in os.walk(".") for f in files
    if os.path.relpath(os.path.join(d, f)) != "META-INF/manifest.xml")
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name in names:
        z.write(name, name)
PY
)
echo "$output"
