#!/usr/bin/env bash
# The code is in layers that point one way: a file may include its own folder and the folders
# below it, never a folder above or one beside it. From the bottom:
#   wire                     what the library and the programs agree on, byte for byte
#   src/platform             the operating system behind Env
#   src/support, src/store   side by side on platform; neither includes the other
#   src/web                  the HTTP fetch and the page functions
#   src/feeds                the quote sources
#   src/api                  the entry point and the global objects, which own everything below
#   server/http, server/text tnv serve's HTTP layer; the text forms its layers read alike
#   server/data, server/gateway
#                            answers from a data folder; the gateway's core (side by side)
#   server/gateway/sources   the public services' clients
#   server                   the server put together
#   cli                      the tnv program
# The programs (server, cli) use the library only through its entry point, src/api/tnv_main.h.
# Tests (*_test.cc) may assemble what they test from any layer.
# Usage: check_layers.sh <project root>. Prints every include that breaks a rule; fails if any.
set -euo pipefail
root=${1:?usage: check_layers.sh <project root>}
cd "$root"

# The layer of a file or folder path: the longest folder prefix that has a rank.
rank() {
  case "$1" in
    wire/*) echo "0 wire" ;;
    src/platform/*) echo "1 src/platform" ;;
    src/support/*) echo "2 src/support" ;;
    src/store/*) echo "2 src/store" ;;
    src/web/*) echo "3 src/web" ;;
    src/feeds/*) echo "4 src/feeds" ;;
    src/api/*) echo "5 src/api" ;;
    server/http/*) echo "6 server/http" ;;
    server/text/*) echo "6 server/text" ;;
    server/data/*) echo "7 server/data" ;;
    server/gateway/sources/*) echo "8 server/gateway/sources" ;;
    server/gateway/*) echo "7 server/gateway" ;;
    server/*) echo "9 server" ;;
    cli/*) echo "10 cli" ;;
    *) echo "" ;;
  esac
}

# The project path an include names: programs and the wire library name theirs from the root,
# the library's files name theirs from src/.
resolve() {
  case "$1" in
    wire/* | server/* | cli/*) echo "$1" ;;
    *) if [ -e "src/$1" ]; then echo "src/$1"; fi ;;
  esac
}

bad=0
checked=0
while IFS= read -r file; do
  read -r own_rank own <<< "$(rank "$file")"
  if [ -z "${own_rank:-}" ]; then
    echo "$file: has no place among the layers" >&2
    bad=1
    continue
  fi
  is_test=0
  case "$file" in *_test.cc) is_test=1 ;; esac
  while IFS= read -r include; do
    target=$(resolve "$include")
    [ -z "$target" ] && continue  # a system header or a test helper
    read -r target_rank folder <<< "$(rank "$target")"
    [ -z "${target_rank:-}" ] && continue
    checked=$((checked + 1))
    if [ "$own_rank" -ge 6 ] && [ "${folder%%/*}" = src ] && [ "$target" != src/api/tnv_main.h ]; then
      echo "$file: $own includes $include, inside the library (only api/tnv_main.h is public)" >&2
      bad=1
    elif [ "$is_test" = 0 ] && [ "$folder" != "$own" ] && [ "$target_rank" -ge "$own_rank" ]; then
      echo "$file: $own includes $include ($folder), which is not below it" >&2
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find wire src server cli -type f \( -name '*.h' -o -name '*.cc' \) | sort)

if [ "$checked" -eq 0 ]; then
  echo "no includes found under $root" >&2
  exit 1
fi
[ "$bad" -eq 0 ] && echo "layers: $checked includes, all pointing down or within a folder"
exit "$bad"
