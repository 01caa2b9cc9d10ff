#!/usr/bin/env bash
# The export and import tables of the Windows DLLs, one or more files:
#   Tarnavo3.dll (32-bit) exports _TNVMain@12 (the linker's TNVMain@12 may stand beside it);
#   Tarnavo3_x64.dll (64-bit) exports TNVMain and _TNVMain@12;
# the names of the entry point lead to one function, both export the CQuotes constructor and
# copy assignment and nothing else, and both import nothing but system DLLs.
#   check_dll_tables.sh DLL...
set -euo pipefail
# shellcheck source=system_dlls.sh
. "$(dirname "$0")/system_dlls.sh"

# The machine field of the PE header: 014c for i386, 8664 for x86-64.
machine() {
  local pe
  pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  od -An -tx2 -j$((pe + 4)) -N2 "$1" | tr -d ' '
}

check() {
  local dll=$1 objdump entry_names
  case "$(machine "$dll")" in
    014c) objdump=i686-w64-mingw32-objdump; entry_names="_TNVMain@12 TNVMain@12" ;;
    8664) objdump=x86_64-w64-mingw32-objdump; entry_names="TNVMain _TNVMain@12" ;;
    *) echo "$dll: not a 32-bit or 64-bit x86 DLL" >&2; return 1 ;;
  esac
  local dump
  dump=$($objdump -p "$dll")

  # name and RVA of every export: the name table gives the index into the address table.
  local table
  table=$(echo "$dump" | awk '
    /^Export Address Table --/ {addr=1; next}
    /\[Ordinal\/Name Pointer\] Table/ {names=1; next}
    /^$/ {addr=0; names=0}
    addr && /Export RVA/ {gsub(/[][]/, " "); rva[$1] = $(NF-2)}
    names && /^[ \t]*\[/ {gsub(/[][]/, " "); name[$1] = $NF}
    END {for (i in name) print name[i], rva[i]}' | sort)

  local exports expected
  exports=$(echo "$table" | awk '{print $1}')
  # shellcheck disable=SC2086
  expected=$(printf '%s\n' $entry_names _ZN7CQuotesC1Ev _ZN7CQuotesaSERKS_ | sort)
  if [ "$exports" != "$expected" ]; then
    echo "$dll: unexpected export table:" >&2; echo "$exports" >&2; return 1
  fi
  local addresses
  # shellcheck disable=SC2086
  addresses=$(for n in $entry_names; do echo "$table" | awk -v n="$n" '$1 == n {print $2}'; done | sort -u)
  if [ "$(echo "$addresses" | wc -l)" -ne 1 ]; then
    echo "$dll: the entry point names lead to different addresses:" >&2; echo "$table" >&2; return 1
  fi

  local imports dll_name
  imports=$(echo "$dump" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
  for dll_name in $imports; do
    is_system_dll "$dll_name" || { echo "$dll: imports a non-system DLL: $dll_name" >&2; return 1; }
  done
  echo "$(basename "$dll"): exports: $(echo $exports)"
  echo "$(basename "$dll"): imports: $(echo $imports)"
}

[ $# -gt 0 ] || { echo "usage: $0 DLL..." >&2; exit 2; }
for dll in "$@"; do check "$dll"; done
