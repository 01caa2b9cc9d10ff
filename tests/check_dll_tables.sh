#!/usr/bin/env bash
# Tarnavo3.dll exports _TNVMain@12 (the linker's TNVMain@12 may stand beside it) and the CQuotes
# constructor and copy assignment, nothing else, and imports nothing but system DLLs.
set -euo pipefail
dll=$1
dump=$(i686-w64-mingw32-objdump -p "$dll")

exports=$(echo "$dump" | awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^[ \t]*\[/ {print $NF} on && /^$/ {on=0}' | sort)
expected=$(printf '%s\n' _TNVMain@12 TNVMain@12 _ZN7CQuotesC1Ev _ZN7CQuotesaSERKS_ | sort)
if [ "$exports" != "$expected" ]; then
  echo "unexpected export table:" >&2; echo "$exports" >&2; exit 1
fi

imports=$(echo "$dump" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
for dll_name in $imports; do
  case "$dll_name" in
    kernel32.dll|advapi32.dll|wininet.dll|msvcrt.dll|user32.dll|ws2_32.dll) ;;
    *) echo "imports a non-system DLL: $dll_name" >&2; exit 1 ;;
  esac
done
echo "exports: $(echo $exports)"
echo "imports: $(echo $imports)"
