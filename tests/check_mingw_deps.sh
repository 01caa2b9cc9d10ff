#!/usr/bin/env bash
# The MinGW dependency prefix made by scripts/build-mingw-deps.sh builds a static 64-bit
# Windows program that uses each of its libraries, and that program runs under Wine.
#   check_mingw_deps.sh PREFIX
set -euo pipefail
prefix=${1:?usage: check_mingw_deps.sh PREFIX}
here=$(cd "$(dirname "$0")" && pwd)
cxx=${TNV_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
work=$(mktemp -d /tmp/tnv-mingw-deps.XXXXXX)
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

# Only the prefix's include folder: no host header may take part.
"$cxx" -std=c++17 -O2 -Wall -Wextra -Werror -static -D_WIN32_WINNT=0x0A00 -DXML_STATIC \
  -isystem "$prefix/include" "$here/mingw_deps/deps_check.cc" -o "$work/deps_check.exe" \
  -L"$prefix/lib" -lsqlite3 -lexpat -lws2_32

# Linked statically: it needs nothing but system DLLs (no libstdc++, libgcc or winpthread DLL).
dlls=$(x86_64-w64-mingw32-objdump -p "$work/deps_check.exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
if grep -qi '^lib' <<< "$dlls"; then
  echo "deps_check.exe needs a non-system DLL: ${dlls//$'\n'/ }" >&2
  exit 1
fi

out=$(timeout 300 "${TNV_WINE:-wine}" "$work/deps_check.exe" --port 16240 | tr -d '\r')
echo "$out"
[ "$out" = ok ]
