#!/usr/bin/env bash
# Runs a test program with a fresh home, settings store and temporary directory.
set -euo pipefail
program=$(realpath "$1")
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/tnv-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.config" "$work/tmp" "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" temp="$work/tmp" TMPDIR="$work/tmp"
cd "$work/run"
"$program" "$@"
