#!/usr/bin/env bash
# Runs one golden case of vornax-sim on the default bench and compares, byte
# for byte, each run's standard output and exit code and the files the runs
# left behind with the case's expected/ folder.
#
#   run_case.sh VORNAX_SIM CASE_DIR            compare
#   run_case.sh VORNAX_SIM CASE_DIR --update   rewrite expected/ (on purpose only)
#
# A case folder holds:
#   steps      one run per line: the utility's arguments, split on blanks
#   input/     files copied into the run's directory first (optional)
#   expected/  N.stdout and N.code for run N (from 1), and files/ with every
#              file left in the directory that is not an input or the machine
set -euo pipefail
sim=$(realpath "$1") case_dir=$(realpath "$2") mode=${3:-compare}
name=$(basename "$case_dir")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$work/out"
run="$work/run"
mkdir -p "$out/files" "$run"
[ -d "$case_dir/input" ] && cp -R "$case_dir/input/." "$run/"

n=0
while IFS= read -r line || [ -n "$line" ]; do
  n=$((n + 1))
  read -r -a args <<<"$line"
  code=0
  (cd "$run" && "$sim" --machine=machine.json --date=2026-12-16 -- "${args[@]}" \
      </dev/null >"$out/$n.stdout" 2>"$out/$n.stderr") || code=$?
  echo "$code" >"$out/$n.code"
  rm -f "$out/$n.stderr"
done <"$case_dir/steps"

# Files the runs produced: everything but the inputs, the machine file and its lock.
(cd "$run" && find . -type f ! -name 'machine.json' ! -name 'machine.json.lock' -print) | sort | while read -r f; do
  [ -e "$case_dir/input/$f" ] && cmp -s "$case_dir/input/$f" "$run/$f" && continue
  mkdir -p "$out/files/$(dirname "$f")"
  cp "$run/$f" "$out/files/$f"
done

# Git keeps no empty folders: a case that leaves no files has no files/.
rmdir "$out/files" 2>/dev/null || true

if [ "$mode" = "--update" ]; then
  rm -rf "$case_dir/expected"
  cp -R "$out" "$case_dir/expected"
  echo "updated $name"
  exit 0
fi
if ! diff -r "$case_dir/expected" "$out" >"$work/diff"; then
  echo "golden case $name differs from its expected output:"
  cat "$work/diff"
  exit 1
fi
echo "golden case $name: $n runs match"
