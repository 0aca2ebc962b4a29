#!/usr/bin/env bash
# A production line on one address pool: STATIONS vornax-sim processes at once,
# each with its own machine file, each taking ROUNDS addresses one after
# another with "-a eelog.dat -nic=1" from one shared eelog.dat in DIR. Counts
# the boards that got an address another board already had, and the log
# updates lost (each run that programs a board dates one line of the log).
#
#   pool-stress.sh VORNAX_SIM [STATIONS] [ROUNDS] [DIR]
#
# DIR (default: a fresh folder under /var/tmp) should lie on the disk or
# share the line uses, not on tmpfs: the flushes to the disk are the point.
set -euo pipefail
sim=$(realpath "$1") stations=${2:-8} rounds=${3:-12}
dir=${4:-$(mktemp -d /var/tmp/vornax-pool-XXXXXX)}
mkdir -p "$dir"
cd "$dir"
rm -f eelog.dat eelog.dat.lock station*.json station*.json.lock station*.out
for i in $(seq 1 $((stations * rounds + 4))); do printf '025A3C2%05X\r\n' "$i"; done >eelog.dat
echo "pool: $dir ($(df -T . | awk 'NR == 2 { print $2 }'))"

start=$(date +%s.%N)
for s in $(seq 1 "$stations"); do
  (
    for r in $(seq 1 "$rounds"); do
      "$sim" --machine="station$s.json" -a eelog.dat -nic=1 </dev/null 2>/dev/null >>"station$s.out" ||
        echo "station $s round $r: exit $?" >&2
    done
  ) &
done
wait
end=$(date +%s.%N)

programmed=$(cat station*.out | grep -o 'Eeprom MAC Address updated to [0-9A-F]*' | awk '{ print $NF }' | sort)
count() { grep -c . || true; }
boards=$(echo "$programmed" | count)
distinct=$(echo "$programmed" | sort -u | count)
dated=$(tr -d '\r' <eelog.dat | awk -F '\t' 'NF > 1 { print $1 }' | sort)
dated_count=$(echo "$dated" | count)
undated=$(comm -23 <(echo "$programmed" | sort -u) <(echo "$dated" | sort -u) | count)
echo "$stations stations x $rounds rounds: $boards boards programmed in $(echo "$end - $start" | bc) s"
# Every run dates one line: fewer dated lines than boards is a lost update.
echo "boards whose address another board already had: $((boards - distinct))"
echo "log updates lost: $((boards - dated_count)) (dated lines: $dated_count; programmed but never dated: $undated)"
