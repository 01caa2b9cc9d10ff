#!/usr/bin/env bash
# Builds the libraries that tnv.exe links and that Debian does not build for MinGW (SQLite, expat,
# cpp-httplib's single header, nlohmann-json, CLI11) from Debian's own source packages, with
# Debian's patches applied, into one install prefix for x86_64-w64-mingw32. The sources come from
# the Debian archive this machine's apt uses, through a private apt configuration (its own
# sources list with deb-src entries, its own state and cache), so the machine's apt setup is
# never touched. The version wanted for each package is the source version of the Linux
# development package installed here, so both builds carry the same patches; when the archive
# no longer serves that version, the newest one it does serve is taken, and the script says so
# (and remembers it in <cache>/<pkg>-<wanted>.instead: delete that file to try again).
# Every package is built once per version and cached; a second run with the same versions only
# prints the prefix.
#
#   build-mingw-deps.sh [--cache DIR] [--check]
#     --cache DIR  cache folder (default $TNV_MINGW_DEPS_CACHE, else
#                  ${XDG_CACHE_HOME:-$HOME/.cache}/tarnavo3/mingw-deps)
#     --check      afterwards, build and run tests/check_mingw_deps.sh against the prefix
#
# Prints the prefix (<cache>/x86_64-w64-mingw32, with include/, lib/ and deps.cmake) as its only
# line on stdout; progress goes to stderr. Environment: TNV_MINGW_DEPS_SOURCES names a sources
# list (deb-src lines) to use instead of the one derived from /etc/apt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
host=x86_64-w64-mingw32
cc=${TNV_MINGW_CC:-$host-gcc-posix}
ar=${TNV_MINGW_AR:-$host-ar}
cache=${TNV_MINGW_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarnavo3/mingw-deps}
check=0
while [ $# -gt 0 ]; do
  case $1 in
    --cache) cache=${2:?--cache needs a folder}; shift 2 ;;
    --check) check=1; shift ;;
    *) echo "usage: build-mingw-deps.sh [--cache DIR] [--check]" >&2; exit 2 ;;
  esac
done
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
prefix=$cache/$host

# Source package and the Linux development package built from it.
packages=(sqlite3:libsqlite3-dev expat:libexpat1-dev cpp-httplib:libcpp-httplib-dev
          nlohmann-json3:nlohmann-json3-dev cli11:libcli11-dev)

# SQLite's compile options: Debian's Linux build's, less extension loading (a static program
# loads none).
sqlite_cflags=(-O2 -fno-strict-aliasing -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION
  -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3
  -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1
  -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1 -DSQLITE_ENABLE_DBSTAT_VTAB
  -DSQLITE_ALLOW_ROWID_IN_VIEW -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_ENABLE_JSON1
  -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_USE_URI=1 -DSQLITE_MAX_SCHEMA_RETRY=25
  -DSQLITE_MAX_VARIABLE_NUMBER=250000)

say() { echo "build-mingw-deps: $*" >&2; }

# One run at a time per cache folder.
exec 9>"$cache/.lock"
flock 9

# --- private apt configuration ---------------------------------------------------------------

apt_dir=$cache/apt
apt_conf=$apt_dir/apt.conf

# One deb-src line for every deb entry of the machine's Debian archive (one-line and deb822
# files alike); other repositories are left out.
machine_src_lines() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\{1,\}/deb-src /p' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush(  n, m, i, j, U, S, opt) {
        if (types ~ /(^|[ \t])deb([ \t]|$)/ && tolower(enabled) != "no") {
          opt = ""
          if (signed ~ /^\//) { gsub(/[ \t]+/, ",", signed); opt = "[signed-by=" signed "] " }
          n = split(uris, U, /[ \t]+/); m = split(suites, S, /[ \t]+/)
          for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
            print "deb-src " opt U[i] " " S[j] " " comps
        }
        types = uris = suites = comps = signed = enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]/ { next }
      {
        k = tolower($0); sub(/:.*/, "", k)
        v = $0; sub(/^[^:]*:[ \t]*/, "", v); sub(/[ \t]+$/, "", v)
        if (k == "types") types = v; else if (k == "uris") uris = v
        else if (k == "suites") suites = v; else if (k == "components") comps = v
        else if (k == "signed-by") signed = v; else if (k == "enabled") enabled = v
      }
      END { flush() }' "$f"
  done
}

# Keeps the lines whose archive is a Debian one (its URI ends in /debian or /debian-security).
debian_only() {
  awk '{ u = ($2 ~ /^\[/) ? "" : $2
         if (u == "") for (i = 2; i <= NF; i++) if ($i ~ /\]$/) { u = $(i + 1); break }
         sub(/\/+$/, "", u)
         if (u ~ /\/debian(-security)?$/) print }' | sort -u
}

write_apt_conf() {
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/state/lists/partial" \
           "$apt_dir/cache/archives/partial"
  if [ -n "${TNV_MINGW_DEPS_SOURCES:-}" ]; then
    cp "$TNV_MINGW_DEPS_SOURCES" "$apt_dir/sources.list.new"
  else
    machine_src_lines | debian_only > "$apt_dir/sources.list.new"
  fi
  if ! [ -s "$apt_dir/sources.list.new" ]; then
    say "no Debian archive found in /etc/apt/sources.list or /etc/apt/sources.list.d"
    exit 1
  fi
  mv "$apt_dir/sources.list.new" "$apt_dir/sources.list"
  # Read after the machine's configuration: only our own lists, state and cache, and none of the
  # machine's hooks (they would act on the machine's apt state, not ours).
  cat > "$apt_conf" <<EOF
Dir::Etc::sourcelist "$apt_dir/sources.list";
Dir::Etc::sourceparts "$apt_dir/sources.list.d";
Dir::State "$apt_dir/state";
Dir::Cache "$apt_dir/cache";
Debug::NoLocking "true";
#clear APT::Update::Pre-Invoke;
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
#clear DPkg::Pre-Invoke;
#clear DPkg::Post-Invoke;
EOF
  # As root, apt would hand the download to its _apt user, who cannot write into our cache.
  if [ "$(id -u)" -eq 0 ]; then echo 'APT::Sandbox::User "root";' >> "$apt_conf"; fi
}

apt_updated=0
apt_update() {
  [ "$apt_updated" = 1 ] && return
  write_apt_conf
  say "reading the source index of: $(awk '{print $(NF-1)}' "$apt_dir/sources.list" | sort -u | xargs)"
  apt-get -c "$apt_conf" -q update >&2
  apt_updated=1
}

# Versions of a source package in the private index, newest first.
index_versions() {
  [ -f "$apt_conf" ] || return 0
  apt-cache -c "$apt_conf" showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u -r -V
}

# --- per-package builds: $1 source tree, $2 build folder, $3 stage (gets include/ and lib/) ---

build_sqlite3() {
  # The source package holds no amalgamation: its own build makes sqlite3.c and sqlite3.h
  # (native tools and tclsh), which are then compiled for Windows.
  (cd "$2" && "$1/configure" --disable-tcl && make -j2 sqlite3.c)
  "$cc" "${sqlite_cflags[@]}" -c "$2/sqlite3.c" -o "$2/sqlite3.o"
  "$ar" rcs "$3/lib/libsqlite3.a" "$2/sqlite3.o"
  cp "$2/sqlite3.h" "$1/src/sqlite3ext.h" "$3/include/"
}

build_expat() {
  # Debian builds expat with its autotools (the CMake files of this version do not build it).
  (cd "$1/expat" && autoreconf -fi)
  (cd "$2" && CC="$cc" AR="$ar" CFLAGS=-O2 "$1/expat/configure" --host=$host \
     --prefix="$3" --enable-static --disable-shared --without-docbook --without-xmlwf \
     --without-examples --without-tests && make -j2 -C lib && make -C lib install)
  rm -f "$3"/lib/*.la
  rm -rf "$3/share"
}

build_cpp_httplib() { cp "$1/httplib.h" "$3/include/"; }
build_nlohmann_json3() { cp -R "$1/include/nlohmann" "$3/include/"; }
build_cli11() { cp -R "$1/include/CLI" "$3/include/"; }

# --- fetch, unpack, build one version ----------------------------------------------------------

# Fetches the source package $1 at version $2 into $cache/$1-$2 unless it is built already; fails
# when the archive does not serve that version.
fetch_version() {
  local pkg=$1 ver=$2 dir=$cache/$1-$2
  [ -f "$dir/done" ] && return 0
  rm -rf "$dir"
  mkdir -p "$dir/dl" "$dir/build" "$dir/stage/include" "$dir/stage/lib"
  say "fetching $pkg $ver"
  if ! (cd "$dir/dl" && apt-get -c "$apt_conf" -q source --download-only "$pkg=$ver") >&2; then
    rm -rf "$dir"
    return 1
  fi
}

# Unpacks and builds the fetched source package $1 at version $2 unless it is built already.
build_version() {
  local pkg=$1 ver=$2 dir=$cache/$1-$2
  [ -f "$dir/done" ] && return 0
  # apt has checked every file against the signed index; dpkg-source applies Debian's patches.
  dpkg-source --no-check -x "$dir"/dl/*.dsc "$dir/src" >&2
  say "building $pkg $ver (log: $dir/build.log)"
  # Not tested by an "if": there, "set -e" would not stop the build at its first failure.
  local status=0
  set +e
  (set -e; "build_${pkg//-/_}" "$dir/src" "$dir/build" "$dir/stage") > "$dir/build.log" 2>&1
  status=$?
  set -e
  if [ "$status" != 0 ]; then
    tail -n 30 "$dir/build.log" >&2
    say "building $pkg $ver failed"
    exit 1
  fi
  mkdir -p "$dir/stage/share/doc/$pkg"
  cp "$dir/src/debian/copyright" "$dir/stage/share/doc/$pkg/"
  rm -rf "$dir/dl" "$dir/build" "$dir/src"
  echo "$ver" > "$dir/done"
}

# Sets "resolved" to the version of $1 that the prefix holds, building it when needed. $2 is the
# wanted version (empty when the Linux package is not installed: the newest the archive serves).
resolve() {
  local pkg=$1 wanted=$2 v note
  resolved=""
  if [ -n "$wanted" ]; then
    [ -f "$cache/$pkg-$wanted/done" ] && { resolved=$wanted; return; }
    note=$cache/$pkg-$wanted.instead
    if [ -f "$note" ] && v=$(cat "$note") && [ -f "$cache/$pkg-$v/done" ]; then
      resolved=$v; return
    fi
  else
    v=$(index_versions "$pkg" | head -n 1)
    [ -n "$v" ] && [ -f "$cache/$pkg-$v/done" ] && { resolved=$v; return; }
  fi
  apt_update
  for v in $wanted $(index_versions "$pkg" | grep -vxF "${wanted:-.}"); do
    if fetch_version "$pkg" "$v"; then
      build_version "$pkg" "$v"
      if [ -n "$wanted" ] && [ "$v" != "$wanted" ]; then
        say "WARNING: the archive does not serve $pkg $wanted (installed here); built $v instead"
        echo "$v" > "$cache/$pkg-$wanted.instead"
      fi
      resolved=$v; return
    fi
    say "the archive does not serve $pkg $v"
  done
  say "no version of $pkg could be fetched"
  exit 1
}

# --- the prefix ---------------------------------------------------------------------------------

write_deps_cmake() {
  cat <<'EOF'
# The libraries tnv.exe links, built for x86_64-w64-mingw32 from Debian's source packages by
# scripts/build-mingw-deps.sh (versions in versions.txt beside this file). Static libraries;
# every include folder is this prefix's own, so no host header is ever seen.
set(_tnv_mingw_deps "${CMAKE_CURRENT_LIST_DIR}")
if(NOT TARGET tnv_mingw::sqlite3)
  add_library(tnv_mingw::sqlite3 STATIC IMPORTED)
  set_target_properties(tnv_mingw::sqlite3 PROPERTIES
    IMPORTED_LOCATION "${_tnv_mingw_deps}/lib/libsqlite3.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_tnv_mingw_deps}/include")
  add_library(tnv_mingw::expat STATIC IMPORTED)
  set_target_properties(tnv_mingw::expat PROPERTIES
    IMPORTED_LOCATION "${_tnv_mingw_deps}/lib/libexpat.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_tnv_mingw_deps}/include"
    INTERFACE_COMPILE_DEFINITIONS XML_STATIC)
  add_library(tnv_mingw::httplib INTERFACE IMPORTED)
  set_target_properties(tnv_mingw::httplib PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_tnv_mingw_deps}/include"
    INTERFACE_LINK_LIBRARIES ws2_32)
  add_library(tnv_mingw::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(tnv_mingw::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_tnv_mingw_deps}/include")
  add_library(tnv_mingw::CLI11 INTERFACE IMPORTED)
  set_target_properties(tnv_mingw::CLI11 PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_tnv_mingw_deps}/include")
endif()
unset(_tnv_mingw_deps)
EOF
}

versions=""
for entry in "${packages[@]}"; do
  pkg=${entry%%:*} dev=${entry#*:}
  wanted=$(dpkg-query -W -f='${db:Status-Abbrev} ${source:Version}' "$dev" 2>/dev/null |
           sed -n 's/^ii  *//p')
  resolve "$pkg" "$wanted"
  versions+="$pkg $resolved"$'\n'
done

if ! [ -f "$prefix/versions.txt" ] || [ "$(cat "$prefix/versions.txt")" != "${versions%$'\n'}" ]; then
  say "assembling $prefix"
  rm -rf "$prefix"
  mkdir -p "$prefix"
  while read -r pkg v; do
    cp -R "$cache/$pkg-$v/stage/." "$prefix/"
  done <<< "${versions%$'\n'}"
  printf '%s' "${versions%$'\n'}" > "$prefix/versions.txt"
fi
# Rewritten only when it changes, so that a CMake build including it is not configured again.
write_deps_cmake > "$prefix/deps.cmake.new"
if cmp -s "$prefix/deps.cmake.new" "$prefix/deps.cmake"; then
  rm "$prefix/deps.cmake.new"
else
  mv "$prefix/deps.cmake.new" "$prefix/deps.cmake"
fi

if [ "$check" = 1 ]; then
  "$root/tests/check_mingw_deps.sh" "$prefix" >&2
fi
echo "$prefix"
