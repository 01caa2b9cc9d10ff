#!/usr/bin/env bash
# The folders of src/ are layers that point one way: a file may include its own folder and the
# folders below it, never a folder above. From the bottom:
#   platform          the operating system behind Env
#   support, store    side by side on platform; neither includes the other
#   web               the HTTP fetch and the page functions
#   feeds             the quote sources
#   api               the entry point and the global objects, which own everything below
# Usage: check_layers.sh <src folder>. Prints every include that points up and fails if any.
set -euo pipefail
src=${1:?usage: check_layers.sh <src folder>}

rank() {
  case "$1" in
    platform) echo 0 ;;
    support | store) echo 1 ;;
    web) echo 2 ;;
    feeds) echo 3 ;;
    api) echo 4 ;;
    *) echo "" ;;
  esac
}

bad=0
checked=0
while IFS= read -r file; do
  own=${file#"$src"/}
  own=${own%%/*}
  own_rank=$(rank "$own")
  if [ -z "$own_rank" ]; then
    echo "$file: folder $own has no place among the layers" >&2
    bad=1
    continue
  fi
  while IFS= read -r target; do
    folder=${target%%/*}
    [ "$folder" = "$target" ] && continue  # no folder: not a file of src/
    target_rank=$(rank "$folder")
    [ -z "$target_rank" ] && continue      # a test helper or a library, not a layer
    checked=$((checked + 1))
    if [ "$folder" != "$own" ] && [ "$target_rank" -ge "$own_rank" ]; then
      echo "$file: $own includes $target, which is not below it" >&2
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cc' \) | sort)

if [ "$checked" -eq 0 ]; then
  echo "no includes found under $src" >&2
  exit 1
fi
[ "$bad" -eq 0 ] && echo "layers: $checked includes, all pointing down or within a folder"
exit "$bad"
