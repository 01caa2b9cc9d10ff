#!/usr/bin/env bash
# A Windows program or DLL imports nothing but DLLs that every Windows has: its C++ runtime,
# libgcc and winpthread are linked in, not shipped beside it.
#   check_system_imports.sh FILE.exe|FILE.dll
set -euo pipefail
file=${1:?usage: check_system_imports.sh FILE}
dlls=$(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "$(basename "$file") imports: ${dlls//$'\n'/ }"
bad=0
while IFS= read -r dll; do
  case "${dll,,}" in
    kernel32.dll | advapi32.dll | msvcrt.dll | ws2_32.dll | winhttp.dll | wininet.dll | \
      crypt32.dll | shell32.dll | ole32.dll | user32.dll) ;;
    *) echo "not a system DLL: $dll" >&2; bad=1 ;;
  esac
done <<< "$dlls"
exit "$bad"
