#!/usr/bin/env bash
# tnv.exe under Wine as a Windows user runs it, with no Linux server in between: tnv serve as a
# gateway to the stand-in services of the fixture server, tnv quote and tnv setting through the
# DLL beside it (the registry key that the DLL reads), the port held exclusively, the cache in
# %LOCALAPPDATA%\Tarnavo3 and a restart that serves it offline, a key stored for the user alone,
# the stop request, and the logon entry.
#   tnvexe_test.sh FIXTURE_SERVER TNV_EXE DATA_DIR
set -uo pipefail
export LC_ALL=C
server=$(realpath "$1") tnv=$(realpath "$2") data=$(realpath "$3")
. "$(dirname "$0")/../helpers/isolate.sh"
isolate tnv-exe
use_wine
cd "$work/run"
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# expect STATUS TEXT ARGS...: tnv.exe ARGS exits with STATUS and its output holds TEXT.
expect() {
  local status=$1 text=$2
  shift 2
  local out rc
  out=$(run_tnv "$tnv" "$@" 2>&1 | tr -d '\r')
  rc=${PIPESTATUS[0]}
  if [ "$rc" != "$status" ] || [[ "$out" != *"$text"* ]]; then
    fail "tnv.exe $* -> exit $rc (expected $status), output:"
    echo "$out" | head -5
    echo "  (expected to hold: $text)"
  fi
}

# The library's settings, written by tnv.exe into the registry key, point at tnv serve on port.
point_library_at() {
  local url="http://127.0.0.1:$1"
  expect 0 "" setting set 0x35f0 "$url/q?f=sa0a5a2bb6c1c4d0d1ee7e8e9f6i5j0j1j4kk3l1m2m3m4m5m6m7m8no0o1pp5p6qrr1r5r6r7s3t1t7t8vxy&s="
  expect 0 "" setting set URLSETTINGS "$url/settings"
  expect 0 "" setting set URLHISTORY "$url"
}

"$server" --port 0 > "$work/fixture.out" 2> "$work/fixture.err" &
fixture_pid=$!
track $fixture_pid
for _ in $(seq 1 100); do
  [ -s "$work/fixture.out" ] && break
  sleep 0.05
done
fixture="http://127.0.0.1:$(head -n 1 "$work/fixture.out")"
windows_data=$(winepath -w "$data" 2>/dev/null)
local_app_data=$(winepath -u "$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')" 2>/dev/null)
cache="$local_app_data/Tarnavo3/gateway.sqlite3"

# The gateway under Wine, to the stand-in services.
start_serve "$tnv" 0 --data "$windows_data" --source yahoo,ecb --upstream "yahoo=$fixture/yahoo" \
  --upstream "ecb=$fixture/ecb" --answer-within 5s ||
  { echo "tnv.exe serve did not start"; cat "$work/serve.err"; exit 1; }
port=$serve_port
point_library_at "$port"
# tnv setting get reads through the DLL (function -9), from the key that tnv setting set wrote.
expect 0 "http://127.0.0.1:$port" setting get URLHISTORY
reg=$(wine reg query 'HKCU\Software\KWR\Tarnavo3' /v URLSETTINGS 2>/dev/null | tr -d '\r')
[[ "$reg" == *"REG_SZ"*"http://127.0.0.1:$port/settings"* ]] || fail "URLSETTINGS is not in the registry key: $reg"
expect 0 "447.62" quote MSFT
expect 0 "71.48" quote VOD.L --fields 2
expect 0 "running on http://127.0.0.1:$port; quotes from yahoo" status --port "$port"

# The port is held exclusively: a second server cannot take it.
expect 4 "cannot listen on 127.0.0.1:$port" serve --port "$port" --data "$windows_data"
[ -s "$cache" ] || fail "no quote cache at %LOCALAPPDATA%\\Tarnavo3\\gateway.sqlite3 ($cache)"

# A stop request ends the server cleanly.
expect 0 "" serve --stop --port "$port"
status=0
wait "$serve_pid" || status=$?
serve_pid=""
[ "$status" = 0 ] || fail "tnv.exe serve ended with status $status after the stop request"
grep -q "tnv serve: stopped" "$work/serve.out" || fail "tnv.exe serve did not say that it stopped"
expect 1 "no server of yours" serve --stop --port "$port"

# Restarted with the services gone, it serves the cache offline.
kill "$fixture_pid"
start_serve "$tnv" 0 --source yahoo --offline ||
  { echo "tnv.exe serve --offline did not start"; cat "$work/serve.err"; exit 1; }
point_library_at "$serve_port"
expect 0 "447.62" quote MSFT

# A key stored for this user alone (never in plain text), found by the next server.
expect 5 "twelvedata needs a key" serve --port 0 --source twelvedata
expect 0 "twelvedata key is stored" serve --save-key twelvedata <<< "k3y-n0t-f0r-sh0wing"
key_file="$local_app_data/Tarnavo3/twelvedata.key"
[ -s "$key_file" ] || fail "no key file at $key_file"
grep -q "k3y-n0t-f0r-sh0wing" "$key_file" && fail "the key file holds the key in plain text"
stop_serve
start_serve "$tnv" 0 --source twelvedata --upstream "twelvedata=http://127.0.0.1:1" ||
  fail "tnv.exe serve did not start with the stored key: $(cat "$work/serve.err")"
stop_serve

# At logon with no window: the entry in the Startup folder, and the start with no window that
# it runs, stopped by request.
expect 0 "Tarnavo3 quote server.lnk" serve --autostart on --port 0 --data "$windows_data"
[ -n "$(find "$WINEPREFIX/drive_c/users" -name 'Tarnavo3 quote server.lnk')" ] ||
  fail "no logon entry in the Startup folder"
expect 3 "starts at logon: on: " status --port 1
# Into files: the server with no window keeps Wine's own standard error of its starter open.
run_tnv "$tnv" serve --background --port 0 --data "$windows_data" > "$work/background.out" 2>&1 ||
  fail "tnv.exe serve --background: $(cat "$work/background.out")"
grep -q "runs with no window" "$work/background.out" || fail "tnv.exe serve --background said: $(cat "$work/background.out")"
log="$local_app_data/Tarnavo3/serve.log"
for _ in $(seq 1 200); do
  grep -q 'listening on' "$log" 2>/dev/null && break
  sleep 0.05
done
background_port=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" 2>/dev/null | tail -n 1)
if [ -z "$background_port" ]; then
  fail "the server started with no window did not write its port to $log"
else
  expect 0 "running on http://127.0.0.1:$background_port" status --port "$background_port"
  expect 0 "" serve --stop --port "$background_port"
  for _ in $(seq 1 200); do
    grep -q 'tnv serve: stopped' "$log" && break
    sleep 0.05
  done
  grep -q 'tnv serve: stopped' "$log" || fail "the server with no window did not stop"
fi
expect 0 "no longer starts at logon" serve --autostart off
expect 3 "starts at logon: off" status --port 1

echo "$failures failure(s)"
[ "$failures" = 0 ]
