#!/usr/bin/env bash
# Builds the libFuzzer harnesses (fuzz/, in the sanitizer tree of scripts/test.sh, or the tree
# TNV_FUZZ_BUILD names) and runs them, one at a time, each for SECONDS (default 20), starting from the corpus in fuzz/corpus/NAME.
#   scripts/fuzz.sh                 every harness
#   scripts/fuzz.sh NAME [SECONDS]  one harness (NAME as in fuzz/NAME_fuzzer.cc; "" for all)
#   TNV_FUZZ_RUNS=N scripts/fuzz.sh ...  each harness also stops after N executions (a campaign:
#                                   TNV_FUZZ_RUNS=10000000 scripts/fuzz.sh "" 1800)
# New inputs collect in the build tree, never in fuzz/corpus; a crash leaves its input in
# BUILD/fuzz/artifacts/NAME/ (until that harness runs again) and fails the run. Ends with a table: harness, executions,
# executions per second, coverage (edges), crashes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TNV_FUZZ_BUILD:-${TNV_BUILD_DIR:-$root/build}/test}
only=${1:-}
seconds=${2:-20}

[ -f "$build/CMakeCache.txt" ] || cmake --preset sanitize -B "$build" > /dev/null
if [ -n "$only" ]; then
  cmake --build "$build" --target "${only}_fuzzer" -j"$(nproc)"
else
  cmake --build "$build" --target fuzzers -j"$(nproc)"
fi

# Inputs larger than the default 4096 bytes where the format needs room.
max_len() {
  case "$1" in
    quote_cache) echo 24000 ;;
    page_search|history_cell|serve_data) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

names=()
for source in "$root"/fuzz/*_fuzzer.cc; do
  name=$(basename "$source" _fuzzer.cc)
  if [ -z "$only" ] || [ "$name" = "$only" ]; then names+=("$name"); fi
done
[ ${#names[@]} -gt 0 ] || { echo "fuzz.sh: no harness named $only" >&2; exit 2; }

failed=0
table=""
for name in "${names[@]}"; do
  work="$build/fuzz/corpus/$name"
  artifacts="$build/fuzz/artifacts/$name"
  rm -rf "$artifacts"
  mkdir -p "$work" "$artifacts"
  log="$build/fuzz/$name.log"
  command=("$build/fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=20 -print_final_stats=1
           ${TNV_FUZZ_RUNS:+-runs=$TNV_FUZZ_RUNS}
           -max_len="$(max_len "$name")" -artifact_prefix="$artifacts/" "$work" "$root/fuzz/corpus/$name")
  echo "== $name: ${seconds}s"
  status=0
  started=$SECONDS
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "${command[@]}" > "$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\) .*/\1/p' "$log" | tail -1)
  # libFuzzer also keeps inputs that ran long (slow-unit-*); they are no failure.
  crashes=$(find "$artifacts" -type f ! -name 'slow-unit-*' | wc -l)
  row=$(printf '%-18s %12s %10s %8s %8s %8s' "$name" "${runs:-?}" "${speed:-?}" "${cov:-?}" "$crashes" "$((SECONDS - started))")
  table+="$row"$'\n'
  echo "$row"
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "fuzz.sh: $name failed (status $status); its output:" >&2
    tail -60 "$log" >&2
  fi
done

printf '%-18s %12s %10s %8s %8s %8s\n' harness executions exec/s cov crashes seconds
printf '%s' "$table"
exit "$failed"
