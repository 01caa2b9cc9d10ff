#!/usr/bin/env bash
# Builds the Calc extension around a library file and runs the Calc tests in headless
# LibreOffice against tnv serve on the sample data.
#   run_calc_test.sh TNV LIBRARY DATA_DIR [unittest arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tnv=$(realpath "$1") library=$(realpath "$2") data=$(realpath "$3")
shift 3
work=$(mktemp -d "${TMPDIR:-/tmp}/tnv-calc-oxt.XXXXXX")
trap 'rm -rf "$work"' EXIT
bash "$here/../build-extension.sh" --library "$library" --output "$work/tarnavo3-calc.oxt" > /dev/null
# Debian's own interpreter: python3-uno serves it, not another python3 on PATH.
TNV_BINARY=$tnv TNV_SERVE_DATA=$data TNV_CALC_OXT=$work/tarnavo3-calc.oxt TNV_CALC_LIBRARY=$library \
  /usr/bin/python3 "$here/calc_test.py" "$@"
