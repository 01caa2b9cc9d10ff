#!/usr/bin/env bash
# Makes Tarnavo3-<version>-windows.zip: both DLLs, tnv.exe, the VBA module and the quick start,
# in a folder of the same name. The version is the project's, from the top CMakeLists.txt.
#   package-windows.sh [--win32 DIR] [--win64 DIR] [--output DIR] [--without-tnv]
# DIRs are the 32-bit and 64-bit cross build folders (build/win32 and build/win64 by default,
# as scripts/test.sh makes them); the zip goes to --output (build/ by default). --without-tnv
# packs no tnv.exe and leaves it out of the quick start's file list.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
win32=$root/build/win32 win64=$root/build/win64 output=$root/build with_tnv=1
while [ $# -gt 0 ]; do
  case $1 in
    --win32) win32=$2; shift 2 ;;
    --win64) win64=$2; shift 2 ;;
    --output) output=$2; shift 2 ;;
    --without-tnv) with_tnv=0; shift ;;
    *) echo "usage: package-windows.sh [--win32 DIR] [--win64 DIR] [--output DIR] [--without-tnv]" >&2; exit 2 ;;
  esac
done

version=$(sed -n 's/^project(Tarnavo3 VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }
name=Tarnavo3-$version-windows

files=("$win32/Tarnavo3.dll" "$win64/Tarnavo3_x64.dll" "$root/vba/Tarnavo3.bas")
[ "$with_tnv" = 0 ] || files+=("$win64/cli/tnv.exe")
for f in "${files[@]}"; do
  [ -f "$f" ] || { echo "missing: $f" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tnv-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/$name"
cp "${files[@]}" "$work/$name/"
if [ "$with_tnv" = 1 ]; then
  cp "$root/docs/windows-quickstart.txt" "$work/$name/QUICKSTART.txt"
else
  grep -v '^  tnv\.exe ' "$root/docs/windows-quickstart.txt" > "$work/$name/QUICKSTART.txt"
fi
# Windows line ends for the texts that Windows users open (Notepad, the VBA editor's import).
for text in QUICKSTART.txt Tarnavo3.bas; do
  sed -i 's/\r*$/\r/' "$work/$name/$text"
done

mkdir -p "$output"
rm -f "$output/$name.zip"
(cd "$work" && TZ=UTC zip -q -X -r "$output/$name.zip" "$name")
echo "$output/$name.zip"
