#!/usr/bin/env bash
# Runs the end-to-end tests against the library file, with the native test servers on
# 127.0.0.1, in a fresh home, temporary directory and (under Wine) a fresh Wine prefix.
#   run_e2e.sh native|wine SERVER TEST_PROGRAM LIBRARY [gtest arguments...]
set -euo pipefail
mode=$1
server=$(realpath "$2") program=$(realpath "$3") library=$(realpath "$4")
shift 4
lsan_suppressions=$(realpath "$(dirname "$0")/../lsan.supp")

work=$(mktemp -d "${TMPDIR:-/tmp}/tnv-e2e.XXXXXX")
server_pid=""
serve_pid=""
cleanup() {
  if [ -n "$serve_pid" ]; then
    kill "$serve_pid" 2>/dev/null || true
    wait "$serve_pid" 2>/dev/null || true
  fi
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  if [ "$mode" = wine ]; then WINEPREFIX="$work/wine" wineserver -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home/.config" "$work/tmp" "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export temp="$work/tmp" TMPDIR="$work/tmp"

# The server prints its port on its first line once it listens.
"$server" --port 0 > "$work/server.out" 2> "$work/server.err" &
server_pid=$!
for _ in $(seq 1 100); do
  [ -s "$work/server.out" ] && break
  sleep 0.05
done
port=$(head -n 1 "$work/server.out")
[ -n "$port" ] || { echo "the test server did not start" >&2; cat "$work/server.err" >&2; exit 1; }
export TNV_FIXTURE_PORT=$port

# With TNV_SERVE_BINARY (the tnv program), the companion quote server runs beside it on the
# data folder TNV_SERVE_DATA, with the options TNV_SERVE_ARGS; the serve_* tests use it.
if [ -n "${TNV_SERVE_BINARY:-}" ]; then
  # Port 16239 of the local quote protocol may be held for a moment by another test: tnv serve
  # then exits with status 4 (a port is taken), and starts again, for up to 20 s.
  serve_port=""
  give_up=$((SECONDS + 20))
  while :; do
    # shellcheck disable=SC2086
    "$TNV_SERVE_BINARY" serve --port 0 --data "$TNV_SERVE_DATA" ${TNV_SERVE_ARGS:-} \
      > "$work/serve.out" 2> "$work/serve.err" &
    serve_pid=$!
    for _ in $(seq 1 200); do
      [ -s "$work/serve.out" ] && break
      kill -0 "$serve_pid" 2>/dev/null || break
      sleep 0.05
    done
    serve_port=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/serve.out")
    [ -n "$serve_port" ] && break
    kill -0 "$serve_pid" 2>/dev/null && break  # running but silent: the cleanup stops it
    status=0
    wait "$serve_pid" || status=$?
    serve_pid=""
    [ "$status" = 4 ] && [ "$SECONDS" -lt "$give_up" ] || break
    sleep 0.25
  done
  [ -n "$serve_port" ] || { echo "tnv serve did not start" >&2; cat "$work/serve.err" >&2; exit 1; }
  export TNV_SERVE_PORT=$serve_port TNV_SERVE_DATA
fi

cd "$work/run"
if [ "$mode" = wine ]; then
  export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot -i > /dev/null 2>&1 || true
  export TNV_LIBRARY
  TNV_LIBRARY=$(winepath -w "$library" 2>/dev/null)
  wine "$program" "$@"
else
  export TNV_LIBRARY="$library"
  # The library's HeaderBuffer outlives an unload on purpose.
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$lsan_suppressions"
  "$program" "$@"
fi
