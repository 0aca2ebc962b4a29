#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 in build-fuzz and runs each for
# SECONDS (default 30) on a copy of its seed corpus. Fails on any crash, hang
# (timeout), leak, memory blow-up or sanitizer report, printing where the
# reproducer lies; a failed run's work directory is kept for it.
#
# Usage: tools/fuzz-all.sh [SECONDS]
# Reproduce: build-fuzz/fuzz/<target> <reproducer>
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-30}
case "$seconds" in
  '' | *[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac

build=$root/build-fuzz
echo "== building the fuzz targets in $build"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORNAX_FUZZ=ON -DBUILD_TESTING=OFF -DVORNAX_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target vornax_fuzzers -j"${FUZZ_BUILD_JOBS:-$(nproc)}"
mapfile -t targets <"$build/fuzz/fuzz_targets.txt"

work=$(mktemp -d "${TMPDIR:-/tmp}/vornax-fuzz-all.XXXXXX")
failed=()

# Longest input per target: enough for every option with its operands, or a
# file of a few hundred words; keeps each execution short.
max_len_of() {
  case "$1" in
    fuzz_command_line) echo 1024 ;;
    fuzz_run_sequence) echo 2048 ;;
    *) echo 4096 ;;
  esac
}

# Flags of one target: whole runs on the simulated PC are slow (tens per
# second), too slow for libFuzzer to grow its length limit by itself.
extra_flags_of() {
  case "$1" in
    fuzz_run_sequence) echo -len_control=0 ;;
  esac
}

for target in "${targets[@]}"; do
  [ -n "$target" ] || continue
  dir=$work/$target
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  if [ -d "fuzz/corpus/$target" ]; then cp -R "fuzz/corpus/$target/." "$dir/corpus/"; fi
  flags=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len_of "$target")"
         -artifact_prefix="$dir/artifacts/" -print_final_stats=1)
  if [ -f "fuzz/$target.dict" ]; then flags+=(-dict="$root/fuzz/$target.dict"); fi
  read -r -a extra <<<"$(extra_flags_of "$target")"
  flags+=("${extra[@]}")

  echo "== $target for ${seconds}s"
  status=0
  (cd "$dir" && TMPDIR="$dir/tmp" UBSAN_OPTIONS=print_stacktrace=1 \
     "$build/fuzz/$target" "${flags[@]}" "$dir/corpus" </dev/null >"$dir/log" 2>&1) || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n 1)
  reproducers=$(find "$dir/artifacts" -type f | sort)
  if [ "$status" -ne 0 ] || [ -n "$reproducers" ] || grep -q -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$dir/log"; then
    echo "FAILED: $target (exit status $status)"
    tail -n 40 "$dir/log"
    echo "log: $dir/log"
    for r in $reproducers; do echo "reproducer: $r"; done
    failed+=("$target")
  else
    echo "ok: $target, ${runs:-?} executions"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "== fuzzing FAILED: ${failed[*]} (work directory kept: $work)"
  exit 1
fi
rm -rf "$work"
echo "== fuzzing passed"
