#!/usr/bin/env bash
# compare-capture.sh LOG VORNAX-SIM DIR: the host's half of the guest's
# --capture check. Takes the machine file the guest's vornax captured and each
# run the guest made ("SAME-RUN NAME CODE ARGS..." and its output) from the
# guest's console log, runs vornax-sim on a copy of the machine file with the
# same arguments, and compares the code and the output byte for byte. When the
# guest recorded with --record, every record is checked against
# docs/record.schema.json. Prints one "CHECK <name> ok|FAIL" line per check,
# as the guest does, and fails when one fails.
set -euo pipefail
log=$1
sim=$(realpath "$2")
dir=$3
rm -rf "$dir"
mkdir -p "$dir"

# The files between "BEGIN-FILE NAME" and "END-FILE NAME", decoded.
awk -v dir="$dir" '
  /^BEGIN-FILE / { file = dir "/" $2 ".b64"; printf "" > file; next }
  /^END-FILE /   { close(file); file = ""; next }
  file != ""     { print >> file }' "$log"
for encoded in "$dir"/*.b64; do
  [ -e "$encoded" ] || continue
  base64 -d "$encoded" >"${encoded%.b64}"
done

failed=0
check() {  # check NAME CONDITION...
  local name=$1
  shift
  if "$@"; then echo "CHECK $name ok"; else echo "CHECK $name FAIL"; failed=1; fi
}

check capture-file-arrived [ -s "$dir/pc.json" ]
override=$(sed -n 's/^CAPTURE-OVERRIDE //p' "$log")
runs=0
while read -r _ name code args; do
  runs=$((runs + 1))
  run=$dir/sim-$name
  mkdir -p "$run"
  cp "$dir/pc.json" "$run/machine.json"
  # shellcheck disable=SC2086  # the arguments are words, as the guest gave them
  sim_code=0
  (cd "$run" && "$sim" --machine=machine.json $override $args) </dev/null >"$run/out" 2>"$run/err" || sim_code=$?
  check "capture-same-$name-code" [ "$sim_code" = "$code" ]
  if cmp -s "$dir/$name.out" "$run/out"; then
    echo "CHECK capture-same-$name-output ok"
  else
    echo "CHECK capture-same-$name-output FAIL: the guest's output, then vornax-sim's"
    diff "$dir/$name.out" "$run/out" || true
    cat "$run/err"
    failed=1
  fi
done < <(grep '^SAME-RUN ' "$log")
check capture-runs-compared [ "$runs" -gt 0 ]

if [ -e "$dir/record.jsonl" ]; then
  schema=docs/record.schema.json
  device=$(sed -n 's/^RECORD-DEVICE //p' "$log")
  check record-schema-present [ -f "$schema" ]
  check record-schema-valid python3 -c '
import json, sys
import jsonschema
schema = json.load(open(sys.argv[1]))
lines = [line for line in open(sys.argv[2]) if line.strip()]
for line in lines:
    jsonschema.validate(json.loads(line), schema)
sys.exit(0 if lines else 1)
' "$schema" "$dir/record.jsonl"
  check record-names-the-device grep -q "\"$device\"" "$dir/record.jsonl"
else
  echo "SKIP record: the guest's vornax has no --record, nothing to check against the schema"
fi
exit $failed
