#!/usr/bin/env bash
# Builds the product without its tests: the optimised Release tree build/release with
# libtarnavo3.so and the tnv tool (tnv serve included), and says where they are.
#   bash scripts/build.sh     (TNV_BUILD_DIR chooses the build folder, default build/)
# Installs the Debian packages the build needs first (.ci/install-deps --native).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TNV_BUILD_DIR:-$root/build}
jobs=$(nproc)
bash "$root/.ci/install-deps" --native
cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release -DTNV_BUILD_TESTS=OFF > /dev/null
cmake --build "$build/release" -j"$jobs" --target tarnavo3 tnv
echo
echo "library: $build/release/libtarnavo3.so"
echo "tnv:     $build/release/cli/tnv"
