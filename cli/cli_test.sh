#!/usr/bin/env bash
# The tnv commands against tnv serve on the sample data, as a user runs them: outputs, error
# messages and exit statuses. Runs in a fresh settings store and temporary directory.
#   cli_test.sh TNV DATA_DIR [FIXTURE_SERVER]
# With FIXTURE_SERVER (the test server with the stand-in quote services), tnv history's other
# series are read through tnv serve as a gateway to them as well.
set -uo pipefail
export LC_ALL=C
tnv=$1 data=$2 fixture=${3:-}
. "$(dirname "$0")/../tests/helpers/isolate.sh"
isolate tnv-cli
mkdir -p "$work/bad/history"
cd "$work/run"
failures=0

# expect STATUS TEXT COMMAND...: the command exits with STATUS and its output (stdout and
# stderr) holds TEXT.
expect() {
  local status=$1 text=$2
  shift 2
  local out rc
  out=$("$tnv" "$@" 2>&1)
  rc=$?
  if [ "$rc" != "$status" ] || [[ "$out" != *"$text"* ]]; then
    echo "FAILED: tnv $* -> exit $rc (expected $status), output:"
    echo "$out" | head -5
    echo "  (expected to hold: $text)"
    failures=$((failures + 1))
  fi
}

# The sample data and one name in Latin-1, as a quote service may send it: "Caf\xe9 Holdings".
cp -r "$data" "$work/data"
msft=$(grep '^MSFT,' "$data/quotes.csv")
printf 'CAFE,Caf\351 Holdings,%s\n' "${msft#MSFT,Microsoft Corp.,}" >> "$work/data/quotes.csv"
cp "$data/history/MSFT.csv" "$work/data/history/CAFE.csv"

start_serve "$tnv" 0 --data "$work/data" || { echo "tnv serve did not start"; cat "$work/serve.err"; exit 1; }
port=$serve_port
url="http://127.0.0.1:$port"
quote_url="$url/q?f=sa0a5a2bb6c1c4d0d1ee7e8e9f6i5j0j1j4kk3l1m2m3m4m5m6m7m8no0o1pp5p6qrr1r5r6r7s3t1t7t8vxy&s="

expect 0 "" setting set 0x35f0 "$quote_url"
expect 0 "" setting set URLSETTINGS "$url/settings"
expect 0 "" setting set URLHISTORY "$url"
expect 0 "$quote_url" setting get 0x35f0 --unscramble
expect 0 "$url" setting get URLHISTORY
expect 1 "Err: registry" setting get NOSUCHVALUE
expect 2 "0x35f0 takes a quote-service URL" setting set 0x35f0 "http://example/no-tag-list"
expect 2 "settings record" setting set 0x082b x

expect 0 "Microsoft Corp." quote MSFT IBM
expect 1 "no quote for NOPE: not in the data folder" quote MSFT NOPE
expect 0 "Symbol,Volume,Name" quote MSFT --fields Volume,15 --csv
expect 0 '"Symbol": "MSFT"' quote MSFT --json
expect 0 "$(printf '"Name": "Caf\303\251 Holdings"')" quote CAFE --json --fields Name
expect 0 "TickerTrend" quote MSFT --fields all
expect 2 'unknown field "Bogus"' quote MSFT --fields Bogus
expect 2 "is not a symbol" quote "A,B"
expect 2 "no symbol given" quote
# What the server knows of each symbol, without a refresh.
expect 0 "$(printf 'Symbol,Source,Age,Stale,Error\nMSFT,file,0,no,')" quote --status MSFT --csv
expect 1 "NOPE,,,yes,not in the data folder" quote --status MSFT NOPE --csv
expect 0 '"Source": "file"' quote --status IBM --json
expect 2 "excludes" quote --status MSFT --fields Name

expect 0 "2026-12-11" history MSFT 2026-12-01 2026-12-11 --row 2 --col 1
expect 0 "Adj Close" history MSFT 2026-12-01 2026-12-11
expect 1 "unknown symbol NOPE" history NOPE 2026-12-01 2026-12-11
expect 2 "FROM and TO must be days" history MSFT 2026-12-01 yesterday
# The data folder's weeks and months are made of its days; it holds no dividends.
expect 0 "2026-12-07" history MSFT 2026-11-01 2026-12-11 --interval week --csv
expect 0 "2026-11-02" history MSFT 2026-10-01 2026-12-11 --interval month --csv
expect 0 "Date,Dividends" history MSFT 2026-01-01 2026-12-11 --dividends --csv
expect 1 "unknown symbol NOPE" history NOPE 2026-12-01 2026-12-11 --splits
expect 2 "exclude each other" history MSFT 2026-12-01 2026-12-11 --splits --dividends
expect 2 "daily table only" history MSFT 2026-12-01 2026-12-11 --interval week --row 2 --col 1
expect 2 "--interval" history MSFT 2026-12-01 2026-12-11 --interval year

expect 0 "Microsoft Corp." page "$url/beta/tnvmgr.aspx" --find 1:MSFT --then 1:'<td>'
expect 1 "N/A" page "$url/beta/tnvmgr.aspx" --find 1:NOT-ON-THE-PAGE
expect 2 "--find N:TEXT is required" page "$url/beta/tnvmgr.aspx"
expect 0 "" fetch "$url/beta/tnvmgr.aspx?cmd=content&id=About" about.html
grep -q "About Tarnavo3" about.html || { echo "FAILED: fetch wrote no about page"; failures=$((failures + 1)); }

expect 0 "3.0.0" call -1
expect 0 "return value: 0" call 2 NOPE
# 1022 with its buffer: 16 date characters, NUL, row 2, column 5.
expect 0 "return value: 1" call 1022 MSFT --buffer-hex "$(printf '2026120120261211' | od -An -tx1 | tr -d ' \n')000205"
expect 2 "--buffer-hex takes pairs" call 1022 MSFT --buffer-hex XYZ
# -10 without --part1: the argument ends with an empty name, so nothing is fetched or written.
before=$(ls -A)
expect 0 "return value: 1" call -10 "$url/beta/tnvmgr.aspx"
[ "$(ls -A)" = "$before" ] || { echo "FAILED: call -10 without a name wrote a file"; failures=$((failures + 1)); }
expect 0 "return value: 1" call -10 "$url/beta/tnvmgr.aspx" --part1 called.html
grep -q "Tarnavo3" called.html || { echo "FAILED: call -10 --part1 wrote no page"; failures=$((failures + 1)); }
rm -f called.html
expect 2 "unknown command" frobnicate
expect 0 "usage: tnv serve" serve --help

printf 'Symbol,Name\n' > "$work/bad/quotes.csv"
expect 1 "$work/bad/quotes.csv:1: the header must be" serve --port 0 --data "$work/bad"
expect 2 "log-level must be one digit" serve --port 0 --log-level 10
expect 4 "cannot listen on 127.0.0.1:$port" serve --port "$port" --data "$work/data"

# The gateway's options, and a key that is missing or readable by others (never shown).
unset TWELVEDATA_API_KEY
export XDG_CACHE_HOME="$work/cache"
expect 2 'unknown source "google"' serve --port 0 --source yahoo,google
expect 2 "takes NAME=N/min, NAME=N/s or NAME=N/day" serve --port 0 --rate yahoo=0/min
expect 2 "takes a duration" serve --port 0 --answer-within soon
expect 2 "--listen 0.0.0.0 serves the network: name who may use it with --allow" serve --port 0 --listen 0.0.0.0
expect 2 "takes addresses or ranges ADDR/PREFIX" serve --port 0 --listen 0.0.0.0 --allow 192.168.1.0/33
expect 2 "takes N/min with N from 1" serve --port 0 --client-rate 0/min
expect 5 "twelvedata needs a key: set TWELVEDATA_API_KEY" serve --port 0 --source twelvedata
mkdir -p "$XDG_CONFIG_HOME/Tarnavo3"
printf 'k3y-n0t-f0r-sh0wing\n' > "$XDG_CONFIG_HOME/Tarnavo3/twelvedata.key"
chmod 644 "$XDG_CONFIG_HOME/Tarnavo3/twelvedata.key"
expect 5 "may be read by others (chmod 600" serve --port 0 --source twelvedata
if "$tnv" serve --port 0 --source twelvedata 2>&1 | grep -q k3y-n0t; then
  echo "FAILED: tnv serve showed the key"
  failures=$((failures + 1))
fi
rm "$XDG_CONFIG_HOME/Tarnavo3/twelvedata.key"

# A quote service that cannot be reached: tnv quote says so, as the server knows it.
stop_serve
start_serve "$tnv" 0 --source yahoo --upstream yahoo=http://127.0.0.1:1 --answer-within 2s ||
  { echo "tnv serve as a gateway did not start"; cat "$work/serve.err"; exit 1; }
gateway_url="http://127.0.0.1:$serve_port"
expect 0 "" setting set 0x35f0 "$gateway_url/q?f=sl1&s="
expect 0 "" setting set URLSETTINGS "$gateway_url/settings"
expect 1 "no quote for MSFT: yahoo: " quote MSFT
expect 1 "s)" quote MSFT  # "(retrying in N s)": the source backs off
expect 1 "MSFT,,,yes,yahoo: " quote --status MSFT --csv
# The same reason for a spreadsheet: the page function (1020) on /reason.
expect 0 "yahoo: " page "$gateway_url/reason?s=MSFT" --find '1:id="tnv-reason"'

# Dividends, splits, weekly and monthly bars through tnv serve from the stand-in chart service.
if [ -n "$fixture" ]; then
  stop_serve
  "$fixture" --port 0 > "$work/fixture.out" 2> "$work/fixture.err" &
  track $!
  for _ in $(seq 1 100); do
    [ -s "$work/fixture.out" ] && break
    sleep 0.05
  done
  fixture_port=$(head -n 1 "$work/fixture.out")
  start_serve "$tnv" 0 --source yahoo --upstream "yahoo=http://127.0.0.1:$fixture_port/yahoo" ||
    { echo "tnv serve as a gateway to the stand-in did not start"; cat "$work/serve.err"; exit 1; }
  expect 0 "" setting set URLHISTORY "http://127.0.0.1:$serve_port"
  expect 0 "$(printf 'Date,Dividends\n2025-11-20,0.91\n2025-08-21,0.91\n2025-05-15,0.83\n2025-02-20,0.83')" \
    history MSFT 2025-01-01 2025-12-11 --dividends --csv
  expect 0 "$(printf 'Date,Stock Splits\n2025-06-12,3:2\n2003-02-18,2:1')" \
    history MSFT 2000-01-01 2025-12-11 --splits --csv
  expect 0 "2025-12-08,440.50,449.10,439.80,447.62,81576100,447.62" \
    history MSFT 2025-11-17 2025-12-11 --interval week --csv
  expect 0 "2025-09-02,401.20,415.00,398.10,412.30,412345600,410.50" \
    history MSFT 2025-09-01 2025-12-11 --interval month --csv
  expect 0 "2025-12-11  442.30" history MSFT 2025-12-08 2025-12-11
  expect 1 "no history for NOSUCH: unknown symbol NOSUCH" history NOSUCH 2025-01-01 2025-12-11 --dividends
fi

stop_serve
expect 3 "Server unreachable" quote MSFT
expect 3 "Server unreachable" quote --status MSFT
expect 3 "Server unreachable" history MSFT 2026-12-01 2026-12-11
expect 3 "Server unreachable" history MSFT 2026-12-01 2026-12-11 --dividends

[ "$failures" = 0 ] && echo "all tnv command checks passed"
exit "$failures"
