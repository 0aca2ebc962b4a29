#!/usr/bin/env bash
# A production run on the simulated bench, in a scratch directory: the
# listing of a fresh bench, an image file and an address file programmed into
# adapter 1, the listing of the next run with the new address and checksum,
# and the address log eelog.dat.
#
# Uses $VORNAX_SIM when set; otherwise installs what building needs and
# builds build/programs/vornax-sim/vornax-sim first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

sim=${VORNAX_SIM:-$root/build/programs/vornax-sim/vornax-sim}
if [ -z "${VORNAX_SIM:-}" ]; then
  bash "$root/tools/setup-deps.sh"
  echo "== building vornax-sim in $root/build"
  [ -f "$root/build/CMakeCache.txt" ] ||
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/build" --target vornax-sim -j"$(nproc)" >/dev/null
fi
if [ ! -x "$sim" ]; then
  echo "== building vornax-sim in $root/build"
  [ -f "$root/build/CMakeCache.txt" ] ||
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/build" --target vornax-sim -j"$(nproc)" >/dev/null
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vornax-demo-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/demo"
cp "$root/demo/image.txt" "$root/demo/addresses.txt" "$scratch/demo/"
cd "$scratch"

step() { printf '\n\n==== %s\n' "$*"; }
run() {
  printf '$ vornax-sim %s' "$*"
  local code=0
  "$sim" "$@" || code=$?
  printf '\n[exit code %d]\n' "$code"
  return "$code"
}

step "1. A fresh bench: three adapters (the machine file is made on first use)"
run

step "2. Program adapter 1: the image from demo/image.txt, the next address from demo/addresses.txt"
run demo/image.txt demo/addresses.txt -nic=1

step "3. The next run lists adapter 1 with its new address, PWA number and checksum"
run

step "4. The address log eelog.dat: the address taken carries today's date"
tr -d '\r' < eelog.dat
