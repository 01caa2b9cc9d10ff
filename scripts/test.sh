#!/usr/bin/env bash
# Builds everything and runs every test: the unit tests and the end-to-end tests against
# libtarnavo3.so (under AddressSanitizer and UndefinedBehaviorSanitizer), and the end-to-end
# tests against Tarnavo3.dll under Wine; then every fuzz harness for a short while
# (TNV_FUZZ_SECONDS each, 20 by default), so they keep building and their seeds keep passing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TNV_BUILD_DIR:-$root/build}
jobs=$(nproc)

cmake -S "$root" -B "$build/win32" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
      -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build/win32" -j"$jobs"

cmake -S "$root" -B "$build/test" -DCMAKE_BUILD_TYPE=Debug -DTNV_SANITIZE=ON \
      -DTNV_WIN32_BUILD_DIR="$build/win32" > /dev/null
cmake --build "$build/test" -j"$jobs"

ctest --test-dir "$build/test" --output-on-failure

bash "$root/scripts/fuzz.sh" "" "${TNV_FUZZ_SECONDS:-20}"
