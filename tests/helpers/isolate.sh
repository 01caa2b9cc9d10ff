# Shell helpers of the test launchers and the demo, sourced by them: a run in a folder of its
# own (home, settings store, temporary directory), and tnv serve started in it. Whatever the
# run started is stopped, and the folder removed, when the shell exits.

# isolate PREFIX: makes the run's folder $work (home/.config, tmp and run inside) and points
# HOME, XDG_CONFIG_HOME, temp and TMPDIR into it.
isolate() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  isolate_pids=()
  isolate_hooks=()
  trap isolate_cleanup EXIT
  mkdir -p "$work/home/.config" "$work/tmp" "$work/run"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
  export temp="$work/tmp" TMPDIR="$work/tmp"
}

# use_wine: a fresh Wine prefix in the run's folder, its server stopped when the shell exits.
# Once per run.
use_wine() {
  [ "${WINEPREFIX:-}" = "$work/wine" ] && return 0
  export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  on_exit 'WINEPREFIX="$work/wine" wineserver -k 2>/dev/null'
  wineboot -i > /dev/null 2>&1 || true
}

# run_tnv TNV ARGS...: runs the tnv program, tnv.exe under Wine (in the run's prefix).
run_tnv() {
  local tnv=$1
  shift
  case "$tnv" in
    *.exe) use_wine && wine "$tnv" "$@" ;;
    *) "$tnv" "$@" ;;
  esac
}

# track PID: the process is stopped when the shell exits.
track() { isolate_pids+=("$1"); }

# on_exit COMMAND: run when the shell exits, after the tracked processes are stopped.
on_exit() { isolate_hooks+=("$1"); }

isolate_cleanup() {
  local pid hook
  stop_serve
  for pid in "${isolate_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  for hook in "${isolate_hooks[@]}"; do eval "$hook" || true; done
  rm -rf "$work"
}

# start_serve TNV PORT [ARGS...]: starts "TNV serve --port PORT ARGS..." in the background (tnv.exe
# under Wine), its output in $work/serve.out and $work/serve.err, and waits for its "listening on"
# line. A fixed
# port may be held for a moment by another test: tnv serve then exits with status 4 (a port is
# taken) and is started again, for up to 20 s. Sets serve_pid and serve_port; returns 1, with
# the server stopped, when it did not start.
start_serve() {
  local tnv=$1 port=$2
  shift 2
  local give_up=$((SECONDS + 20)) status _
  case "$tnv" in *.exe) use_wine ;; esac
  serve_tnv=$tnv
  while :; do
    # Started directly, not through run_tnv, so that serve_pid is the server's own process.
    case "$tnv" in
      *.exe) wine "$tnv" serve --port "$port" "$@" > "$work/serve.out" 2> "$work/serve.err" & ;;
      *) "$tnv" serve --port "$port" "$@" > "$work/serve.out" 2> "$work/serve.err" & ;;
    esac
    serve_pid=$!
    for _ in $(seq 1 200); do
      grep -q 'listening on' "$work/serve.out" 2>/dev/null && break
      kill -0 "$serve_pid" 2>/dev/null || break
      sleep 0.05
    done
    serve_port=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/serve.out")
    [ -n "$serve_port" ] && return 0
    kill -0 "$serve_pid" 2>/dev/null && break  # running but silent
    status=0
    wait "$serve_pid" || status=$?
    serve_pid=""
    [ "$status" = 4 ] && [ "$SECONDS" -lt "$give_up" ] || break
    sleep 0.25
  done
  stop_serve
  return 1
}

# stop_serve: stops the server of start_serve, if one runs: tnv.exe by its own stop request,
# the Linux server by SIGTERM.
stop_serve() {
  if [ -n "${serve_pid:-}" ]; then
    case "${serve_tnv:-}" in
      *.exe) [ -n "${serve_port:-}" ] && run_tnv "$serve_tnv" serve --stop --port "$serve_port" \
               > /dev/null 2>&1 || kill "$serve_pid" 2>/dev/null || true ;;
      *) kill "$serve_pid" 2>/dev/null || true ;;
    esac
    wait "$serve_pid" 2>/dev/null || true
  fi
  serve_pid=""
}
