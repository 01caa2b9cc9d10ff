#!/usr/bin/env bash
# Builds everything and runs every test, each thing built once:
#   1. the Windows DLLs, 32-bit and 64-bit, cross-built (presets win32, win64), and with the
#      64-bit one tnv.exe over the MinGW builds of its libraries;
#   2. one sanitizer tree (preset sanitize: clang, AddressSanitizer and UBSan) with the unit,
#      end-to-end, stress and tool tests, the fuzz harnesses, and the Wine tests of the DLLs
#      against this tree's native servers;
#   3. one Release tree (preset release): the library and tnv as shipped, the benchmarks, and
#      the tests in a real office, which cannot load a sanitizer build;
#   4. every fuzz harness for a short while (TNV_FUZZ_SECONDS each, 20 by default), so that
#      they keep building and their seeds keep passing.
#   test.sh            everything
#   test.sh --native   only the sanitizer tree and its tests: no cross build, no Wine, no
#                      Release tree, no fuzzing
#   test.sh --quick    only the unit tests of the sanitizer tree
# TNV_BUILD_DIR chooses the build folder (default build/); ctest runs TNV_TEST_JOBS tests at once
# (default 2).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TNV_BUILD_DIR:-$root/build}
jobs=$(nproc)
test_jobs=${TNV_TEST_JOBS:-2}
mode=all
case "${1:-}" in
  "") ;;
  --native) mode=native ;;
  --quick) mode=quick ;;
  *) echo "usage: test.sh [--native | --quick]" >&2; exit 2 ;;
esac
cd "$root"

stage() { printf '\n== %s (%s)\n' "$1" "$(date +%T)"; }

win32_dir="" win64_dir=""
if [ "$mode" = all ]; then
  stage "cross builds"
  win32_dir="$build/win32" win64_dir="$build/win64"
  cmake --preset win32 -B "$win32_dir" > /dev/null
  cmake --build "$win32_dir" -j"$jobs"
  # With the MinGW builds of its libraries, the 64-bit tree makes tnv.exe too.
  cmake --preset win64 -B "$win64_dir" \
        -DTNV_MINGW_DEPS="$(bash "$root/scripts/build-mingw-deps.sh")" > /dev/null
  cmake --build "$win64_dir" -j"$jobs"
fi

stage "sanitizer tree"
cmake --preset sanitize -B "$build/test" -DTNV_WIN32_BUILD_DIR="$win32_dir" \
      -DTNV_WIN64_BUILD_DIR="$win64_dir" > /dev/null
if [ "$mode" = quick ]; then
  cmake --build "$build/test" -j"$jobs" --target tnv_unit_tests tnv_tools_tests tnv
  ctest --test-dir "$build/test" -j"$test_jobs" --output-on-failure -L unit
  exit 0
fi
cmake --build "$build/test" -j"$jobs"
stage "sanitizer tree: tests"
ctest --test-dir "$build/test" -j"$test_jobs" --output-on-failure

if [ "$mode" = all ]; then
  stage "release tree"
  cmake --preset release -B "$build/release" > /dev/null
  cmake --build "$build/release" -j"$jobs"
  stage "release tree: tests in an office"
  ctest --test-dir "$build/release" -j"$test_jobs" --output-on-failure
  stage "fuzzing"
  TNV_FUZZ_BUILD="$build/test" bash "$root/scripts/fuzz.sh" "" "${TNV_FUZZ_SECONDS:-20}"
fi
stage "done"
