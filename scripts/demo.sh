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
tnv="$build/release/cli/tnv"

. "$root/tests/helpers/isolate.sh"
isolate tnv-demo
cd "$work/run"

# The library's built-in addresses are http://127.0.0.1:16240; when that port is taken, the
# server runs on a free one and the settings store points the library there.
if ! start_serve "$tnv" 16240 --data "$root/data"; then
  echo "(port 16240 is in use: serving on a free port instead)"
  start_serve "$tnv" 0 --data "$root/data" || { cat "$work/serve.err" >&2; exit 1; }
  port=$serve_port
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
