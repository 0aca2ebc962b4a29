#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build, then a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the static vornax in
# throwaway QEMU guests, then the Debian package made from the same static
# build (lintian, installed and purged), then each fuzz target for a bounded
# time. Fails when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
jobs=$(nproc)

echo "== normal build (at ${SECONDS} s)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build (at ${SECONDS} s)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORNAX_SANITIZE=ON -DVORNAX_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== vornax in QEMU guests (SeaBIOS/i440FX and UEFI/q35) (at ${SECONDS} s)"
bash tools/qemu-guests.sh

echo "== Debian package: built, checked with lintian, installed and purged (at ${SECONDS} s)"
bash tools/package.sh
bash tools/check-package.sh

if [ -x tools/fuzz-all.sh ]; then
  echo "== fuzzing (at ${SECONDS} s)"
  bash tools/fuzz-all.sh "${FUZZ_SECONDS:-30}"
fi
echo "== all passed (at ${SECONDS} s)"
