#!/usr/bin/env bash
# check-package.sh [PACKAGE.deb]: installs the package tools/package.sh made
# (dpkg -i), checks what it installed, purges it (dpkg --purge) and checks
# that nothing is left behind: the files and folders under /usr, /etc, /opt
# and dpkg's list of installed files are the same before and after. vornax
# itself is never run here (it would reach this machine's adapters);
# vornax-sim runs the installed examples.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-$(ls build-static/vornax_*.deb)}
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if dpkg-query -W -f='${Status}' vornax 2>/dev/null | grep -q "installed"; then
  echo "FAILED: vornax is installed on this machine already; this check installs and purges it" >&2
  exit 1
fi
snapshot() { find /usr /etc /opt /var/lib/dpkg/info -xdev -printf '%p %y %m\n' 2>/dev/null | LC_ALL=C sort; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
snapshot >"$work/before"

echo "== dpkg -i $deb"
$SUDO dpkg -i "$deb" >/dev/null
failed=0
check() {  # check NAME COMMAND...
  local name=$1
  shift
  if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failed=1; fi
}
check "installed" sh -c "dpkg-query -W -f='\${Status}' vornax | grep -q 'install ok installed'"
check "vornax in /usr/sbin, mode 0755" test "$(stat -c %a /usr/sbin/vornax)" = 755
check "vornax-sim in /usr/bin, mode 0755" test "$(stat -c %a /usr/bin/vornax-sim)" = 755
check "manual pages in sections 8 and 1" test -f /usr/share/man/man8/vornax.8.gz -a -f /usr/share/man/man1/vornax-sim.1.gz
check "copyright and changelog" test -f /usr/share/doc/vornax/copyright -a -f /usr/share/doc/vornax/changelog.Debian.gz
check "vornax-sim --version" sh -c "/usr/bin/vornax-sim --version | grep -q '^vornax-sim '"
examples=/usr/share/doc/vornax/examples
check "vornax-sim programs the installed examples" sh -c \
  "cd '$work' && /usr/bin/vornax-sim $examples/image.txt $examples/addresses.txt -nic=1 >/dev/null 2>&1"
rm -f "$work"/vornax-machine.json* "$work/eelog.dat"

echo "== dpkg --purge vornax"
$SUDO dpkg --purge vornax >/dev/null
snapshot >"$work/after"
check "nothing left behind" diff "$work/before" "$work/after"
check "not installed" sh -c "! dpkg-query -W -f='\${Status}' vornax 2>/dev/null | grep -q installed"
[ "$failed" = 0 ] || { echo "FAILED: the package check" >&2; exit 1; }
echo "package check: installed, used and purged without a trace"
