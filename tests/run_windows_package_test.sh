#!/usr/bin/env bash
# Builds the Windows package from the two cross build folders into a temporary folder and
# checks it.
#   run_windows_package_test.sh WIN32_DIR WIN64_DIR [package-windows.sh options...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
win32=${1:?usage: run_windows_package_test.sh WIN32_DIR WIN64_DIR [options]} win64=${2:?}
shift 2
out=$(mktemp -d "${TMPDIR:-/tmp}/tnv-package-test.XXXXXX")
trap 'rm -rf "$out"' EXIT
zip=$(bash "$here/../scripts/package-windows.sh" --win32 "$win32" --win64 "$win64" --output "$out" "$@")
bash "$here/check_windows_package.sh" "$zip"
