#!/usr/bin/env bash
# Runs a test program with a fresh home, settings store and temporary directory; with --wine,
# a Windows program under Wine in a fresh Wine prefix.
#   run_isolated.sh [--wine] PROGRAM [arguments...]
set -euo pipefail
wine=0
if [ "${1:-}" = --wine ]; then
  wine=1
  shift
fi
program=$(realpath "$1")
shift
. "$(dirname "$0")/isolate.sh"
isolate tnv-test
cd "$work/run"
if [ "$wine" = 1 ]; then
  use_wine
  wine "$program" "$@"
else
  "$program" "$@"
fi
