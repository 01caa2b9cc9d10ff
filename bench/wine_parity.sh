#!/usr/bin/env bash
# The 64-bit DLL under Wine against the Linux library, on the same quote server: a refresh of
# 5000 symbols (167 requests, 4 in flight) through `tnv.exe call 1` and `tnv call 1`, each less
# the time of a call that fetches nothing (`call -1`: starting the program and loading the
# library), the median of ROUNDS runs of each. Prints both and their ratio.
#   bench/wine_parity.sh TNV TNV_EXE [ROUNDS] [IN_FLIGHT]   (IN_FLIGHT: the library's
#   BATCHESINFLIGHT setting for both; its default 4 when not given)
set -euo pipefail
export LC_ALL=C
tnv=$(realpath "$1") tnv_exe=$(realpath "$2") rounds=${3:-5} in_flight=${4:-}
data=$(realpath "$(dirname "$0")/../data")
. "$(dirname "$0")/../tests/helpers/isolate.sh"
isolate tnv-parity
cd "$work/run"

"$tnv" serve --verbose --port 0 --data "$data" > "$work/serve.out" 2> "$work/serve.err" &
track $!
for _ in $(seq 1 100); do
  [ -s "$work/serve.out" ] && break
  sleep 0.05
done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/serve.out" | head -1)
[ -n "$port" ] || { echo "wine_parity.sh: tnv serve did not start" >&2; cat "$work/serve.err" >&2; exit 1; }
url="http://127.0.0.1:$port"
symbols=$(seq -f 'S%g' 1000 5999 | paste -sd,)  # 30,000 characters: within Windows' command line

for program in "$tnv" "$tnv_exe"; do
  run_tnv "$program" setting set 0x35f0 "$url/q?f=sa0a5a2bb6c1c4d0d1ee7e8e9f6i5j0j1j4kk3l1m2m3m4m5m6m7m8no0o1pp5p6qrr1r5r6r7s3t1t7t8vxy&s=" > /dev/null
  run_tnv "$program" setting set URLSETTINGS "$url/settings" > /dev/null
  [ -z "$in_flight" ] || run_tnv "$program" setting set BATCHESINFLIGHT "$in_flight" > /dev/null
  run_tnv "$program" call 1 "S1" > /dev/null  # warm: the first run of a program
done

# seconds PROGRAM ARGS...: the wall time of one run.
seconds() {
  local start end
  start=$(date +%s.%N)
  run_tnv "$@" > /dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

# median PROGRAM: of ROUNDS refreshes, each less the median start-up.
median() {
  local program=$1 startup refresh
  startup=$(for _ in $(seq 1 "$rounds"); do seconds "$program" call -1; done | sort -g | sed -n "$(((rounds + 1) / 2))p")
  refresh=$(for _ in $(seq 1 "$rounds"); do seconds "$program" call 1 "$symbols"; done | sort -g | sed -n "$(((rounds + 1) / 2))p")
  echo "$refresh - $startup" | bc -l
}

# requests PROGRAM: the quote requests that one refresh of PROGRAM makes.
requests() {
  local before after
  before=$(grep -c ' /q?' "$work/serve.err" || true)
  run_tnv "$1" call 1 "$symbols" > /dev/null
  after=$(grep -c ' /q?' "$work/serve.err" || true)
  echo $((after - before))
}
echo "quote requests of one refresh: libtarnavo3.so $(requests "$tnv"), Tarnavo3_x64.dll under Wine $(requests "$tnv_exe")"

linux=$(median "$tnv")
wine=$(median "$tnv_exe")
printf '5000-symbol refresh, median of %d, start-up taken off: libtarnavo3.so %.1f ms, Tarnavo3_x64.dll under Wine %.1f ms: %.2fx\n' \
  "$rounds" "$(echo "$linux * 1000" | bc -l)" "$(echo "$wine * 1000" | bc -l)" "$(echo "$wine / $linux" | bc -l)"
