#!/usr/bin/env bash
# Runs the static vornax in throwaway QEMU guests, never on this host: a
# Debian kernel and a busybox initramfs, under SeaBIOS with i440FX and under
# UEFI firmware (OVMF) with q35, software emulation. QEMU's PCI test device
# stands in for a family A adapter; tools/qemu/guest-init.sh makes the checks
# inside the guest; tools/qemu/compare-capture.sh runs vornax-sim on the
# machine file the guest's vornax captured and compares it with the guest's
# runs. Fails loudly with the guest's console output.
set -euo pipefail
cd "$(dirname "$0")/.."
work=${VORNAX_QEMU_DIR:-build/qemu}
cache=${VORNAX_QEMU_CACHE:-build/qemu-cache}
boot_timeout=${VORNAX_QEMU_TIMEOUT:-180}
mkdir -p "$work" "$cache"

packages=(qemu-system-x86 busybox-static ovmf cpio python3-jsonschema)  # the last checks records against their schema
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

echo "== static vornax"
bash tools/build-static.sh vornax

echo "== vornax-sim, for the captured machine files"
# The normal build's, as tools/test-all.sh builds it before the guests run.
sim=${VORNAX_SIM:-build/programs/vornax-sim/vornax-sim}
if [ ! -x "$sim" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target vornax-sim -j"$(nproc)" >/dev/null
fi

echo "== guest kernel"
# The kernel package that linux-image-amd64 stands for; downloaded, never installed.
kernel_package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-/ {print $2; exit}')
if [ -z "$kernel_package" ]; then
  $SUDO apt-get update -qq
  kernel_package=$(apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-/ {print $2; exit}')
fi
release=${kernel_package#linux-image-}
kernel_dir=$cache/$kernel_package
if [ ! -f "$kernel_dir/vmlinuz" ]; then
  rm -f "$cache"/"$kernel_package"_*.deb
  (cd "$cache" && apt-get download "$kernel_package" 2>&1 | grep -v "^W: Download is performed unsandboxed" || true)
  deb=$(ls "$cache"/"$kernel_package"_*.deb)
  mkdir -p "$kernel_dir/x"
  dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$kernel_dir/x" --wildcards "./boot/vmlinuz-$release" \
    "./lib/modules/$release/kernel/drivers/pci/pci-stub.ko*"
  cp "$kernel_dir/x/boot/vmlinuz-$release" "$kernel_dir/vmlinuz.tmp"
  cp "$kernel_dir"/x/lib/modules/"$release"/kernel/drivers/pci/pci-stub.ko* "$kernel_dir/"
  rm -rf "$kernel_dir/x" "$deb"
  mv "$kernel_dir/vmlinuz.tmp" "$kernel_dir/vmlinuz"
fi
stub=$(ls "$kernel_dir"/pci-stub.ko*)

echo "== initramfs"
root=$work/root
rm -rf "$root"
mkdir -p "$root"/{bin,dev,proc,run,sys,tmp,lib/modules}
cp /bin/busybox "$root/bin/busybox"
cp build-static/programs/vornax/vornax "$root/bin/vornax"
case "$stub" in
  *.xz) xz -dc "$stub" >"$root/lib/modules/pci-stub.ko" ;;
  *.zst) zstd -dqc "$stub" >"$root/lib/modules/pci-stub.ko" ;;
  *) cp "$stub" "$root/lib/modules/pci-stub.ko" ;;
esac
cp tools/qemu/guest-init.sh "$root/init"
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initrd.gz"

# run_guest NAME FIRMWARE QEMU-ARGS...: boots one guest and checks its report.
run_guest() {
  local name=$1 firmware=$2
  shift 2
  local log=$work/$name.log
  echo "== guest $name"
  local started=$SECONDS
  timeout "$boot_timeout" qemu-system-x86_64 -accel tcg -m 512 -smp 1 -no-reboot -display none -monitor none \
    -serial stdio -kernel "$kernel_dir/vmlinuz" -initrd "$work/initrd.gz" \
    -append "console=ttyS0 panic=-1 quiet loglevel=3 vornax_guest=$firmware" -device pci-testdev "$@" \
    </dev/null >"$log" 2>&1 || true
  tr -d '\r' <"$log" >"$log.txt"
  grep '^CHECK ' "$log.txt" || true
  if ! grep -q '^GUEST-DONE failed=0' "$log.txt" || grep -q '^CHECK .* FAIL' "$log.txt"; then
    echo "FAILED: guest $name; its console output:" >&2
    cat "$log.txt" >&2
    exit 1
  fi
  if ! bash tools/qemu/compare-capture.sh "$log.txt" "$sim" "$work/$name-capture"; then
    echo "FAILED: vornax-sim on the machine file captured in guest $name differs; its console output:" >&2
    cat "$log.txt" >&2
    exit 1
  fi
  echo "guest $name passed in $((SECONDS - started)) s"
}

ovmf=/usr/share/ovmf/OVMF.fd
[ -f "$ovmf" ] || ovmf=/usr/share/OVMF/OVMF_CODE.fd
run_guest seabios-i440fx seabios -machine pc
run_guest uefi-q35 uefi -machine q35 -bios "$ovmf"
echo "qemu guests: all checks passed"
