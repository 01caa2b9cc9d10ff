#!/usr/bin/env bash
# Builds the library and the tnv tool, then runs the product end to end: the companion quote
# server on the synthetic sample data, a refresh of a few symbols through the library, their
# quote table and one historical-prices cell. Uses a settings store and temporary directory
# of its own, so the user's settings are left alone.
#   bash scripts/demo.sh        (TNV_BUILD_DIR chooses the build folder, default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TNV_BUILD_DIR:-$root/build}
bash "$root/.ci/install-deps" --native
cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release -DTNV_BUILD_TESTS=OFF > /dev/null
cmake --build "$build/release" -j"$(nproc)" --target tnv
tnv="$build/release/tools/tnv"

work=$(mktemp -d "${TMPDIR:-/tmp}/tnv-demo.XXXXXX")
serve_pid=""
cleanup() {
  if [ -n "$serve_pid" ]; then
    kill "$serve_pid" 2>/dev/null || true
    wait "$serve_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/config" "$work/temp" "$work/run"
export XDG_CONFIG_HOME="$work/config" temp="$work/temp"
cd "$work/run"

# Starts tnv serve with the given port and waits for its "listening on" line.
start_server() {
  "$tnv" serve --data "$root/data" --port "$1" > "$work/serve.out" 2> "$work/serve.err" &
  serve_pid=$!
  for _ in $(seq 1 100); do
    grep -q 'listening on' "$work/serve.out" 2>/dev/null && return 0
    kill -0 "$serve_pid" 2>/dev/null || break
    sleep 0.1
  done
  wait "$serve_pid" 2>/dev/null || true
  serve_pid=""
  return 1
}

# The library's built-in addresses are http://127.0.0.1:16240; when that port is taken, the
# server runs on a free one and the settings store points the library there.
if ! start_server 16240; then
  echo "(port 16240 is in use: serving on a free port instead)"
  start_server 0 || { cat "$work/serve.err" >&2; exit 1; }
  port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/serve.out")
  "$tnv" setting set 0x35f0 \
    "http://127.0.0.1:$port/q?f=sa0a5a2bb6c1c4d0d1ee7e8e9f6i5j0j1j4kk3l1m2m3m4m5m6m7m8no0o1pp5p6qrr1r5r6r7s3t1t7t8vxy&s="
  "$tnv" setting set URLSETTINGS "http://127.0.0.1:$port/settings"
  "$tnv" setting set URLHISTORY "http://127.0.0.1:$port"
fi
cat "$work/serve.out"

echo
echo "\$ tnv quote MSFT IBM AAPL SAP.DE NESN.SW"
"$tnv" quote MSFT IBM AAPL SAP.DE NESN.SW
echo
echo "\$ tnv quote MSFT --fields Name,LastPrice,PrevClose,YearHigh,YearLow,MarketCap,PriceEarnings --csv"
"$tnv" quote MSFT --fields Name,LastPrice,PrevClose,YearHigh,YearLow,MarketCap,PriceEarnings --csv
echo
echo "\$ tnv history MSFT 2026-12-01 2026-12-11 --row 2 --col 5    # the newest close"
"$tnv" history MSFT 2026-12-01 2026-12-11 --row 2 --col 5
echo
echo "(the quotes are synthetic sample data; the server stops now)"
