#!/usr/bin/env bash
# The Linux library exports TNVMain with C linkage and nothing else of its own.
set -euo pipefail
exports=$(nm -D --defined-only "$1" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' | sort)
if [ "$exports" != "TNVMain" ]; then
  echo "unexpected exports of $1:" >&2
  echo "$exports" >&2
  exit 1
fi
echo "exports: $exports"
