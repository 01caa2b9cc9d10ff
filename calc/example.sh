#!/usr/bin/env bash
# Writes the example sheet examples/quotes.ods and its picture examples/quotes.png: builds
# the library, tnv and the Calc extension, serves the sample data, installs the extension in
# a private LibreOffice profile, writes the sheet with the add-in computing its cells, and has
# headless Calc render it, computing it again as it opens the file. Debian's Calc without a
# GUI has no PNG export filter (that comes with libreoffice-draw and the GUI core), so Calc
# exports a PDF (--convert-to pdf) and pdftoppm turns its one page into the PNG.
#   bash calc/example.sh    (TNV_BUILD_DIR chooses the build folder, default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TNV_BUILD_DIR:-$root/build}
bash "$root/.ci/install-deps" --calc
cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release -DTNV_BUILD_TESTS=OFF > /dev/null
cmake --build "$build/release" -j2 --target tnv
tnv="$build/release/cli/tnv"

work=$(mktemp -d "${TMPDIR:-/tmp}/tnv-calc-example.XXXXXX")
serve_pid=""
cleanup() {
  if [ -n "$serve_pid" ]; then
    kill "$serve_pid" 2>/dev/null || true
    wait "$serve_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/config" "$work/temp" "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" temp="$work/temp"

bash "$root/calc/build-extension.sh" --library "$build/release/libtarnavo3.so" \
  --output "$work/tarnavo3-calc.oxt" > /dev/null

# tnv serve on a free port; the settings store points the library there.
"$tnv" serve --data "$root/data" --port 0 > "$work/serve.out" 2> "$work/serve.err" &
serve_pid=$!
for _ in $(seq 1 100); do grep -q 'listening on' "$work/serve.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/serve.out")
[ -n "$port" ] || { echo "tnv serve did not start" >&2; cat "$work/serve.err" >&2; exit 1; }
"$tnv" setting set 0x35f0 \
  "http://127.0.0.1:$port/q?f=sa0a5a2bb6c1c4d0d1ee7e8e9f6i5j0j1j4kk3l1m2m3m4m5m6m7m8no0o1pp5p6qrr1r5r6r7s3t1t7t8vxy&s="
"$tnv" setting set URLSETTINGS "http://127.0.0.1:$port/settings"
"$tnv" setting set URLHISTORY "http://127.0.0.1:$port"

mkdir -p "$root/examples"
profile="$work/profile"
/usr/bin/python3 "$root/calc/example.py" "$profile" "$work/tarnavo3-calc.oxt" "$root/examples/quotes.ods"
/usr/lib/libreoffice/program/soffice --headless --norestore "-env:UserInstallation=file://$profile" \
  --convert-to pdf --outdir "$work" "$root/examples/quotes.ods" > /dev/null
pdftoppm -png -r 110 -singlefile "$work/quotes.pdf" "$root/examples/quotes"
echo "wrote examples/quotes.ods and examples/quotes.png"
