#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them: whole runs on the simulated
# PC, EEPROM words, the simulated PC's core, and (Linux x86) the real timer's
# wait overshoot, which only reads the clock. Figures, never pass or fail.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVORNAX_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j"$(nproc)"
for b in vornax_bench_process vornax_bench_runs vornax_bench_parallel vornax_bench_eeprom vornax_bench_sim_core vornax_bench_linux_timer; do
  bin=$(find build-bench -type f -name "$b" | head -n 1)
  [ -n "$bin" ] || continue
  echo "== $b"
  "$bin" "$@"
done
