#!/usr/bin/env bash
# Builds the library and the tnv tool, then shows the product at work.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TNV_BUILD_DIR:-$root/build}
bash "$root/.ci/install-deps" --native
cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release -DTNV_BUILD_TESTS=OFF > /dev/null
cmake --build "$build/release" -j"$(nproc)"
"$build/release/tools/tnv"
