#!/usr/bin/env bash
# The Windows package: it unpacks to one folder that holds exactly the files its QUICKSTART.txt
# lists; both DLLs are of their width and export what check_dll_tables.sh demands; every DLL
# and program imports nothing but system DLLs; the VBA module declares both DLLs.
#   check_windows_package.sh ZIP
set -euo pipefail
zip=$(realpath "${1:?usage: check_windows_package.sh ZIP}")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=system_dlls.sh
. "$here/system_dlls.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/tnv-package-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "$zip: $*" >&2; exit 1; }

(cd "$work" && unzip -q "$zip")
top=$(basename "$zip" .zip)
[ "$(ls -A "$work")" = "$top" ] || fail "does not unpack to the one folder $top: $(ls -A "$work" | tr '\n' ' ')"
dir=$work/$top
[ -f "$dir/QUICKSTART.txt" ] || fail "no QUICKSTART.txt"

# The quick start's file list: the indented lines after "Files in this package:", up to a blank line.
listed=$(tr -d '\r' < "$dir/QUICKSTART.txt" |
         awk '/^Files in this package:/ {on=1; next} on && /^[[:space:]]*$/ {exit} on {print $1}' | sort)
present=$(cd "$dir" && find . -mindepth 1 | sed 's|^\./||' | sort)
[ -n "$listed" ] || fail "QUICKSTART.txt lists no files"
[ "$listed" = "$present" ] || fail "QUICKSTART.txt lists$(printf ' %s' $listed) but the zip holds$(printf ' %s' $present)"

width() { "${2}-objdump" -f "$1" | sed -n 's/.*file format //p'; }
[ "$(width "$dir/Tarnavo3.dll" i686-w64-mingw32)" = pei-i386 ] || fail "Tarnavo3.dll is not a 32-bit DLL"
[ "$(width "$dir/Tarnavo3_x64.dll" x86_64-w64-mingw32)" = pei-x86-64 ] || fail "Tarnavo3_x64.dll is not a 64-bit DLL"
bash "$here/check_dll_tables.sh" "$dir/Tarnavo3.dll" "$dir/Tarnavo3_x64.dll"

for f in "$dir"/*.dll "$dir"/*.exe; do
  [ -e "$f" ] || continue
  imports=$( (x86_64-w64-mingw32-objdump -p "$f" 2>/dev/null || i686-w64-mingw32-objdump -p "$f") |
            sed -n 's/^[[:space:]]*DLL Name: //p')
  for dll in $imports; do
    is_system_dll "$dll" || fail "$(basename "$f") imports a non-system DLL: $dll"
  done
  echo "$(basename "$f"): imports only system DLLs:$(printf ' %s' $imports)"
done

module=$(tr -d '\r' < "$dir/Tarnavo3.bas")
grep -q 'Lib "Tarnavo3.dll" Alias "_TNVMain@12"' <<< "$module" || fail "Tarnavo3.bas declares no 32-bit TNVMain"
grep -q 'PtrSafe Function TNVMain Lib "Tarnavo3_x64.dll"' <<< "$module" || fail "Tarnavo3.bas declares no 64-bit TNVMain"
echo "$(basename "$zip"): ok"
