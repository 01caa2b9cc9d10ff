#!/usr/bin/env bash
# Runs the end-to-end tests against the library file, with the native test servers on
# 127.0.0.1, in a fresh home, temporary directory and (under Wine) a fresh Wine prefix.
#   run_e2e.sh native|wine SERVER TEST_PROGRAM LIBRARY [gtest arguments...]
# TNV_OTHER_PROGRAM and TNV_OTHER_LIBRARY, when set, name the test program and the library of
# the other width, for the tests that pass files between the two DLLs on one Wine prefix.
set -euo pipefail
mode=$1
server=$(realpath "$2") program=$(realpath "$3") library=$(realpath "$4")
shift 4
for name in TNV_OTHER_PROGRAM TNV_OTHER_LIBRARY; do
  if [ -n "${!name:-}" ]; then
    path=$(realpath "${!name}")
    export "$name=$path"
  fi
done
lsan_suppressions=$(realpath "$(dirname "$0")/../lsan.supp")
. "$(dirname "$0")/../helpers/isolate.sh"

isolate tnv-e2e

# The server prints its port on its first line once it listens.
"$server" --port 0 > "$work/server.out" 2> "$work/server.err" &
track $!
for _ in $(seq 1 100); do
  [ -s "$work/server.out" ] && break
  sleep 0.05
done
port=$(head -n 1 "$work/server.out")
[ -n "$port" ] || { echo "the test server did not start" >&2; cat "$work/server.err" >&2; exit 1; }
export TNV_FIXTURE_PORT=$port

# With TNV_SERVE_BINARY (the tnv program; tnv.exe runs under Wine), the companion quote server
# runs beside it on the data folder TNV_SERVE_DATA, with the options TNV_SERVE_ARGS (where
# @FIXTURE@ stands for the test server's address); the serve_* tests use it.
if [ -n "${TNV_SERVE_BINARY:-}" ]; then
  serve_args=${TNV_SERVE_ARGS:-}
  serve_args=${serve_args//@FIXTURE@/http://127.0.0.1:$port}
  serve_data=$TNV_SERVE_DATA
  case "$TNV_SERVE_BINARY" in
    *.exe) use_wine && serve_data=$(winepath -w "$TNV_SERVE_DATA" 2>/dev/null) ;;
  esac
  # shellcheck disable=SC2086
  start_serve "$TNV_SERVE_BINARY" 0 --data "$serve_data" $serve_args ||
    { echo "tnv serve did not start" >&2; cat "$work/serve.err" >&2; exit 1; }
  export TNV_SERVE_PORT=$serve_port TNV_SERVE_DATA
fi

cd "$work/run"
if [ "$mode" = wine ]; then
  use_wine
  export TNV_LIBRARY
  TNV_LIBRARY=$(winepath -w "$library" 2>/dev/null)
  for name in TNV_OTHER_PROGRAM TNV_OTHER_LIBRARY; do
    if [ -n "${!name:-}" ]; then export "$name=$(winepath -w "${!name}" 2>/dev/null)"; fi
  done
  wine "$program" "$@"
else
  export TNV_LIBRARY="$library"
  # The library's HeaderBuffer outlives an unload on purpose.
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$lsan_suppressions"
  "$program" "$@"
fi
