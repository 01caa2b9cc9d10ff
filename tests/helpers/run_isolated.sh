#!/usr/bin/env bash
# Runs a test program with a fresh home, settings store and temporary directory.
set -euo pipefail
program=$(realpath "$1")
shift
. "$(dirname "$0")/isolate.sh"
isolate tnv-test
cd "$work/run"
"$program" "$@"
