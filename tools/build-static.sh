#!/usr/bin/env bash
# build-static.sh TARGET...: builds the targets in build-static, the build the
# static vornax comes from (Release, linked statically, as
# docs/real-hardware.md gives it) with Debian's hardening flags. The QEMU
# guests and the Debian package share this one build. Its output is shown only
# when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-missing.sh dpkg-dev  # dpkg-buildflags
mkdir -p build-static
# Debian's flags without -g: the package's binaries are stripped, and no
# debug symbols are kept, so compiling them would only cost time.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1" | sed -e 's/^-g //' -e 's/ -g / /'; }
if ! { cmake -S . -B build-static -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNAX_STATIC=ON -DBUILD_TESTING=OFF \
         -DVORNAX_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
         -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" &&
       cmake --build build-static --target "$@" -j"$(nproc)"; } >build-static/build.log 2>&1; then
  echo "FAILED: build-static did not build $*:" >&2
  cat build-static/build.log >&2
  exit 1
fi
