#!/usr/bin/env bash
# Builds everything and runs every test: the unit tests and the end-to-end tests against
# libtarnavo3.so (under AddressSanitizer and UndefinedBehaviorSanitizer), the end-to-end tests
# against Tarnavo3.dll and Tarnavo3_x64.dll under Wine, the native tests once more in the
# optimised Release build (with the benchmarks built, as the README builds them), and every fuzz
# harness for a short while (TNV_FUZZ_SECONDS each, 20 by default), so that they keep building
# and their seeds keep passing.
#   test.sh            everything
#   test.sh --native   only the sanitizer build and its tests: no cross build, no Wine, no
#                      Release build, no fuzzing
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TNV_BUILD_DIR:-$root/build}
jobs=$(nproc)
native=0
case "${1:-}" in
  "") ;;
  --native) native=1 ;;
  *) echo "usage: test.sh [--native]" >&2; exit 2 ;;
esac

# The Windows DLLs, 32-bit and 64-bit, cross-built from the same sources, and with the 64-bit
# one tnv.exe over the MinGW builds of its libraries: toolchain, folder, more cmake options.
cross_build() {
  cmake -S "$root" -B "$build/$2" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$1.cmake" \
        -DCMAKE_BUILD_TYPE=Release "${@:3}" > /dev/null
  cmake --build "$build/$2" -j"$jobs"
}
win32_dir="" win64_dir=""
if [ "$native" = 0 ]; then
  win32_dir="$build/win32" win64_dir="$build/win64"
  cross_build mingw-i686 win32
  cross_build mingw-x86_64 win64 -DTNV_MINGW_DEPS="$(bash "$root/scripts/build-mingw-deps.sh")"
fi

cmake -S "$root" -B "$build/test" -DCMAKE_BUILD_TYPE=Debug -DTNV_SANITIZE=ON \
      -DTNV_WIN32_BUILD_DIR="$win32_dir" -DTNV_WIN64_BUILD_DIR="$win64_dir" > /dev/null
cmake --build "$build/test" -j"$jobs"
ctest --test-dir "$build/test" --output-on-failure

if [ "$native" = 0 ]; then
  cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release -DTNV_BUILD_BENCH=ON \
        -DTNV_BUILD_TESTS=ON > /dev/null
  cmake --build "$build/release" -j"$jobs"
  ctest --test-dir "$build/release" --output-on-failure
  bash "$root/scripts/fuzz.sh" "" "${TNV_FUZZ_SECONDS:-20}"
fi
