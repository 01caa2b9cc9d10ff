# Windows system DLLs: what the shipped DLLs and programs may import (sourced by the checks).
#   is_system_dll NAME   (any case)
is_system_dll() {
  case "$(echo "$1" | tr '[:upper:]' '[:lower:]')" in
    kernel32.dll|advapi32.dll|wininet.dll|winhttp.dll|ws2_32.dll|mswsock.dll|iphlpapi.dll|\
    dnsapi.dll|msvcrt.dll|ucrtbase.dll|api-ms-win-crt-*.dll|api-ms-win-core-*.dll|user32.dll|\
    shell32.dll|crypt32.dll|ole32.dll|oleaut32.dll|shlwapi.dll|bcrypt.dll|secur32.dll|\
    rpcrt4.dll|userenv.dll|ntdll.dll) return 0 ;;
    *) return 1 ;;
  esac
}
