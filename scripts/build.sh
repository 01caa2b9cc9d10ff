#!/usr/bin/env bash
# Builds the product without its tests: libtarnavo3.so and the tnv tool (tnv serve included) in
# the optimised Release tree build/release (preset release, as scripts/test.sh configures it),
# and says where they are.
#   bash scripts/build.sh     (TNV_BUILD_DIR chooses the build folder, default build/)
# Installs the Debian packages the build needs first (.ci/install-deps --native).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TNV_BUILD_DIR:-$root/build}
jobs=$(nproc)
bash "$root/.ci/install-deps" --native
cd "$root"
cmake --preset release -B "$build/release" > /dev/null
cmake --build "$build/release" -j"$jobs" --target tarnavo3 tnv
echo
echo "library: $build/release/libtarnavo3.so"
echo "tnv:     $build/release/cli/tnv"
