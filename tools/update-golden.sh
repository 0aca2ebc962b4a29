#!/usr/bin/env bash
# Rewrites the golden output of every case (or of the cases named) from the
# current vornax-sim. Run it only when a change of output is intended, and
# review the diff before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake --build "$build" --target vornax-sim >/dev/null
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(tests/golden/cases/*/)
for c in "${cases[@]}"; do
  bash tests/golden/run_case.sh "$build/programs/vornax-sim/vornax-sim" "${c%/}" --update
done
