#!/usr/bin/env bash
# Builds everything and runs every test: the unit tests and the end-to-end tests against
# libtarnavo3.so (under AddressSanitizer and UndefinedBehaviorSanitizer), and the end-to-end
# tests against Tarnavo3.dll and Tarnavo3_x64.dll under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TNV_BUILD_DIR:-$root/build}
jobs=$(nproc)

# The Windows DLLs, 32-bit and 64-bit, cross-built from the same sources: toolchain, folder.
cross_build() {
  cmake -S "$root" -B "$build/$2" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$1.cmake" \
        -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build "$build/$2" -j"$jobs"
}
cross_build mingw-i686 win32
cross_build mingw-x86_64 win64

cmake -S "$root" -B "$build/test" -DCMAKE_BUILD_TYPE=Debug -DTNV_SANITIZE=ON \
      -DTNV_WIN32_BUILD_DIR="$build/win32" -DTNV_WIN64_BUILD_DIR="$build/win64" > /dev/null
cmake --build "$build/test" -j"$jobs"

ctest --test-dir "$build/test" --output-on-failure
