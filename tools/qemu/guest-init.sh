#!/bin/busybox sh
# The init of the throwaway QEMU guests: runs the static vornax against QEMU's
# PCI test device (admitted with -OVERRIDE=, standing in for a family A
# adapter) and prints one "CHECK <name> ok|FAIL ..." line per check, then
# "GUEST-DONE", then powers the guest off. The kernel command line's
# vornax_guest= says which firmware the guest has: "seabios" or "uefi".
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /run   # as a system's start-up makes it: vornax keeps its unbind records there
cd /tmp

firmware=$(sed -n 's/.*vornax_guest=\([a-z]*\).*/\1/p' /proc/cmdline)
override=-OVERRIDE=0x00051B36   # the test device's ID dword: device 0x0005, vendor 0x1B36
dev=
for d in /sys/bus/pci/devices/*; do
  if [ "$(cat "$d/vendor")" = 0x1b36 ] && [ "$(cat "$d/device")" = 0x0005 ]; then dev=$d; fi
done
addr=${dev##*/}
failed=0

check() {  # check NAME CONDITION...: one line per check; the condition is a command
  name=$1
  shift
  if "$@"; then echo "CHECK $name ok ($(cut -d" " -f1 /proc/uptime) s)"; else echo "CHECK $name FAIL"; failed=1; fi
}
show() {  # show FILE...: a file's text on the console, for the log of a failed check
  for f in "$@"; do echo "---- $f"; cat "$f"; done
}
command_register() { hexdump -s 4 -n 2 -e '1/2 "%04x"' "$dev/config"; }
driver_of() { [ -e "$dev/driver" ] && basename "$(readlink "$dev/driver")"; }
records() { ls /run/vornax 2>/dev/null; }
# emit NAME FILE: the file's bytes for the host (tools/qemu/compare-capture.sh), in base64 between markers.
emit() {
  echo "BEGIN-FILE $1"
  base64 "$2"
  echo "END-FILE $1"
}
# same_run NAME ARGS...: a run of the utility that the host repeats on
# vornax-sim with the captured machine file; its code, arguments and output.
same_run() {
  name=$1
  shift
  vornax $override "$@" >"$name.out" 2>"$name.err"
  echo "SAME-RUN $name $? $*"
  emit "$name.out" "$name.out"
}
# wait_for TEXT FILE: until the text shows in the file (at most 10 s).
wait_for() {
  tries=0
  while ! grep -q "$1" "$2" 2>/dev/null && [ $tries -lt 100 ]; do sleep 0.1; tries=$((tries + 1)); done
}

# The first and last port of the test device's I/O region (BAR1), from sysfs.
bar1=$(sed -n 2p "$dev/resource")
io_first=$(($(echo "$bar1" | cut -d' ' -f1)))
io_last=$(($(echo "$bar1" | cut -d' ' -f2)))

# Every region the run reached lies inside the device's I/O region, the PCI
# configuration ports or (read only) the BIOS area.
reached_only_its_own() {
  ok=0
  grep '^vornax: access: ' "$1" | while read -r _ _ what rest; do
    case "$what" in
      ioperm)
        range=${rest%% *}; first=$((${range%-*})); last=$((${range#*-}))
        if [ $first -ge $((0xCF8)) ] && [ $last -le $((0xCFF)) ]; then continue; fi
        if [ $first -ge $io_first ] && [ $last -le $io_last ]; then continue; fi
        echo "outside: $what $rest"; exit 1 ;;
      /dev/mem)
        [ "$rest" = "0xE0000-0xFFFFF" ] || { echo "outside: $what $rest"; exit 1; } ;;
      /sys/bus/pci/devices/*/config) ;;  # configuration reads of every listed function
      "$dev/resource1")
        [ "$rest" = "$(printf 'I/O 0x%X-0x%X' $io_first $io_last)" ] || { echo "outside: $what $rest"; exit 1; } ;;
      *) echo "outside: $what $rest"; exit 1 ;;
    esac
  done || ok=1
  return $ok
}

echo "GUEST firmware=$firmware device=$addr io=$(printf '0x%X-0x%X' $io_first $io_last)"
check device-present [ -n "$addr" ]

# A mistake in vornax's own options ends with 64, none of the utility's codes, before any access.
vornax --no-such-option >usage.out 2>usage.err
code=$?
show usage.err
check own-option-mistake-exit-64 [ $code = 64 ]
command_before=$(command_register)

VORNAX_DEBUG_ACCESS=1 vornax $override >kernel.out 2>kernel.err
code=$?
show kernel.out kernel.err
check kernel-lists-it [ $code = 0 ]
check kernel-row grep -q "1B36-0005" kernel.out
check kernel-reached-only-its-own reached_only_its_own kernel.err
check kernel-left-command-register [ "$(command_register)" = "$command_before" ]

VORNAX_DEBUG_ACCESS=1 vornax --pci=direct $override >direct.out 2>direct.err
code=$?
show direct.out direct.err
if [ "$firmware" = seabios ]; then
  check direct-lists-it [ $code = 0 ]
  check direct-same-listing cmp kernel.out direct.out
else
  check direct-no-bios32-exit-10 [ $code = 10 ]
  check direct-no-nic grep -q "ERROR: No NIC Found in System." direct.out
fi
check direct-reached-only-its-own reached_only_its_own direct.err
check direct-left-command-register [ "$(command_register)" = "$command_before" ]

# --capture writes the adapters as a vornax-sim machine file and only reads;
# the host runs vornax-sim on it with the same arguments as the runs below and
# compares their output and codes byte for byte.
VORNAX_DEBUG_ACCESS=1 vornax --capture=/tmp/pc.json $override >capture.out 2>capture.err
code=$?
show capture.err
check capture-exit-0 [ $code = 0 ]
check capture-nothing-on-stdout [ ! -s capture.out ]
check capture-reached-only-its-own reached_only_its_own capture.err
check capture-left-command-register [ "$(command_register)" = "$command_before" ]
check capture-names-the-device grep -q '"vendor_id": "0x1B36"' /tmp/pc.json
vornax --capture=/tmp/pc.json $override >capture-again.out 2>capture-again.err
code=$?
show capture-again.err
check capture-never-replaces-exit-74 [ $code = 74 ]
echo "CAPTURE-OVERRIDE $override"
emit pc.json /tmp/pc.json
same_run listing
# The device's data-out line reads low: a part of 2 words, all 0x0000, that never shows ready after a write.
same_run read-word-0 -device=0005 -nic=1 -rw 0
same_run read-word-1 -device=0005 -nic=1 -rw 1
same_run read-word-past-the-part -device=0005 -nic=1 -rw 0x0A
same_run write-word-times-out -device=0005 -nic=1 -ww 1 0x1234

# --record: one record per adapter, checked against the schema on the host.
if vornax --help | grep -q -- --record=; then
  vornax --record=/tmp/record.jsonl $override -device=0005 -nic=1 -rw 0 >record.out 2>record.err
  code=$?
  show record.err
  check record-exit-0 [ $code = 0 ]
  check record-names-the-device grep -q "$addr" /tmp/record.jsonl
  # The record names the interface the kernel gave the function; the test
  # device has no network driver, so the kernel gave it none.
  if [ -d "$dev/net" ]; then
    check record-names-the-interface grep -q "\"interface\":\"$(ls "$dev/net" | head -n 1)\"" /tmp/record.jsonl
  else
    check record-names-no-interface grep -q '"interface":null' /tmp/record.jsonl
  fi
  echo "RECORD-DEVICE $addr"
  emit record.jsonl /tmp/record.jsonl
else
  echo "SKIP record: this vornax has no --record"
fi

if [ "$firmware" = seabios ]; then
  insmod /lib/modules/pci-stub.ko
  echo pci-stub >"$dev/driver_override"
  echo "$addr" >/sys/bus/pci/drivers_probe
  check stub-bound [ "$(driver_of)" = pci-stub ]
  command_before=$(command_register)

  vornax $override >bound.out 2>bound.err
  code=$?
  show bound.out bound.err
  check bound-refused-exit-12 [ $code = 12 ]
  check bound-message grep -q "ERROR: Access to adapter $addr refused (driver: pci-stub is bound, no network interface)" bound.out
  check bound-still-bound [ "$(driver_of)" = pci-stub ]
  check bound-command-register [ "$(command_register)" = "$command_before" ]

  vornax --pci=direct $override >bound-direct.out 2>bound-direct.err
  code=$?
  show bound-direct.out
  check bound-direct-refused-exit-12 [ $code = 12 ]
  check bound-direct-message grep -q "ERROR: Access to adapter $addr refused (driver: pci-stub is bound" bound-direct.out
  check bound-direct-still-bound [ "$(driver_of)" = pci-stub ]

  vornax --capture=/tmp/bound.json $override >capture-bound.out 2>capture-bound.err
  code=$?
  show capture-bound.out capture-bound.err
  check capture-bound-refused-exit-12 [ $code = 12 ]
  check capture-bound-wrote-nothing [ ! -e /tmp/bound.json ]
  vornax --unbind --capture=/tmp/unbound.json $override >capture-unbind.out 2>capture-unbind.err
  code=$?
  show capture-unbind.err
  check capture-unbind-exit-0 [ $code = 0 ]
  check capture-unbind-same-file cmp /tmp/pc.json /tmp/unbound.json
  check capture-unbind-driver-back [ "$(driver_of)" = pci-stub ]

  vornax --unbind $override >unbind.out 2>unbind.err
  code=$?
  show unbind.out unbind.err
  check unbind-exit-0 [ $code = 0 ]
  check unbind-same-listing cmp kernel.out unbind.out
  check unbind-notes grep -q "unbound driver pci-stub" unbind.err
  check unbind-bound-again grep -q "driver pci-stub bound again" unbind.err
  check unbind-driver-back [ "$(driver_of)" = pci-stub ]
  check unbind-notes-not-on-stdout eval '! grep -q pci-stub unbind.out'

  # Runs that wait on the help page for a key, from a pipe that stays open
  # and empty until the check sends one.
  mkfifo keys
  exec 3<>keys

  # Ended by SIGTERM while the adapter is unbound: the driver comes back.
  vornax --unbind $override -? <&3 >sigterm.out 2>sigterm.err &
  pid=$!
  wait_for "unbound driver" sigterm.err
  sleep 0.5
  check sigterm-unbound-meanwhile [ -z "$(driver_of)" ]
  check sigterm-record-meanwhile [ -n "$(records)" ]
  kill -TERM $pid
  wait $pid
  code=$?
  show sigterm.out sigterm.err
  check sigterm-ended-by-signal [ $code = 143 ]
  check sigterm-bound-again grep -q "driver pci-stub bound again" sigterm.err
  check sigterm-driver-back [ "$(driver_of)" = pci-stub ]
  check sigterm-command-register [ "$(command_register)" = "$command_before" ]
  check sigterm-record-gone [ -z "$(records)" ]

  # The reader of its output goes away once it has the listing (vornax ... |
  # grep -q): the next output meets a closed pipe, SIGPIPE, and the driver
  # comes back.
  mkfifo screen
  vornax --unbind $override -? <&3 >screen 2>sigpipe.err &
  pid=$!
  grep -q "NIC Bus" screen  # the listing is out, so the adapter was unbound; then the reader is gone
  echo >&3                  # a key, should the help page wait for one
  wait $pid
  code=$?
  show sigpipe.err
  check sigpipe-ended-by-signal [ $code = 141 ]
  check sigpipe-unbound-then-bound-again [ "$(grep -o 'unbound driver pci-stub\|driver pci-stub bound again' sigpipe.err | tr '\n' /)" = "unbound driver pci-stub/driver pci-stub bound again/" ]
  check sigpipe-driver-back [ "$(driver_of)" = pci-stub ]
  check sigpipe-command-register [ "$(command_register)" = "$command_before" ]

  # Killed with SIGKILL, which nothing catches: the driver stays unbound and
  # the record stays; the next vornax run, whatever it is for, binds the
  # driver again first (then this one is refused: the adapter is bound).
  vornax --unbind $override -? <&3 >sigkill.out 2>sigkill.err &
  pid=$!
  wait_for "unbound driver" sigkill.err
  sleep 0.5
  kill -KILL $pid
  wait $pid
  code=$?
  show sigkill.err
  check sigkill-ended-by-signal [ $code = 137 ]
  check sigkill-left-unbound [ -z "$(driver_of)" ]
  check sigkill-left-record [ -n "$(records)" ]
  vornax $override >next.out 2>next.err
  code=$?
  show next.out next.err
  check next-run-bound-again grep -q "driver pci-stub bound again; vornax process $pid unbound it" next.err
  check next-run-driver-back [ "$(driver_of)" = pci-stub ]
  check next-run-command-register [ "$(command_register)" = "$command_before" ]
  check next-run-record-gone [ -z "$(records)" ]
  check next-run-then-refused-exit-12 [ $code = 12 ]
  vornax --rebind >rebind.out 2>rebind.err
  code=$?
  show rebind.err
  check rebind-exit-0 [ $code = 0 ]
  check rebind-nothing-left grep -q "no driver was left unbound by an earlier run" rebind.err
  exec 3>&-
fi

echo "GUEST-DONE failed=$failed"
poweroff -f
