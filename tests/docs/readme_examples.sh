#!/usr/bin/env bash
# readme_examples.sh README BIN_DIR: runs every example block of the README
# as typed, each block line by line in a new empty directory, with BIN_DIR
# (the freshly built vornax-sim) first on PATH and standard input from
# /dev/null. An example block is the fenced block after the line
#   <!-- example: runs as typed in an empty directory -->
# Each line must end with 0, or with N when its comment says "exit code N".
# Lines that start with sudo are skipped: vornax is never run on this host.
# A line whose program is not installed is skipped (sigrok-cli, say), and said so.
set -euo pipefail
readme=$1
export PATH="$(realpath "$2"):$PATH"
marker='<!-- example: runs as typed in an empty directory -->'

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
blocks=0 ran=0 skipped=0 failed=0
# One line per example line: "BLOCK<TAB>TEXT".
awk -v marker="$marker" '
  $0 == marker { armed = 1; next }
  armed && /^```/ { if (inside) { inside = 0; armed = 0 } else { inside = 1; block++ } ; next }
  inside { print block "\t" $0 }
' "$readme" >"$scratch/lines"
[ -s "$scratch/lines" ] || { echo "no example block in $readme" >&2; exit 1; }

current=0
while IFS=$'\t' read -r block line; do
  if [ "$block" != "$current" ]; then
    current=$block
    blocks=$((blocks + 1))
    dir=$scratch/block$block
    mkdir "$dir"
  fi
  command=${line%%#*}
  [ -n "${command// /}" ] || continue
  if [[ $line =~ ^[[:space:]]*sudo[[:space:]] ]]; then
    skipped=$((skipped + 1))
    continue
  fi
  program=$(set -- $command; echo "$1")
  if ! command -v "$program" >/dev/null; then
    echo "skipped (no $program here): $line"
    skipped=$((skipped + 1))
    continue
  fi
  expected=0
  if [[ $line =~ \#.*exit\ code\ ([0-9]+) ]]; then expected=${BASH_REMATCH[1]}; fi
  code=0
  (cd "$dir" && bash -c "$line" </dev/null >"$scratch/out" 2>"$scratch/err") || code=$?
  ran=$((ran + 1))
  if [ "$code" != "$expected" ]; then
    failed=$((failed + 1))
    echo "FAILED: block $block, exit code $code instead of $expected:"
    echo "  $line"
    echo "---- standard output"; tail -20 "$scratch/out"
    echo "---- standard error"; tail -20 "$scratch/err"
  fi
done <"$scratch/lines"

echo "README examples: $blocks blocks, $ran lines run, $skipped skipped, $failed failed"
[ "$failed" = 0 ]
