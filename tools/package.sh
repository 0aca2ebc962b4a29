#!/usr/bin/env bash
# Builds the Debian package of VORNAX from the sources, then checks it with
# lintian: the static vornax in /usr/sbin (a root tool, its page in section
# 8), vornax-sim in /usr/bin (section 1), the references and examples in
# /usr/share/doc/vornax with a machine-readable copyright file and the Debian
# changelog. Both programs come from build-static (tools/build-static.sh), the
# build the QEMU guests also use. Prints the package's path last; fails when
# lintian reports an error or a warning.
#
# The version is that of the newest entry of packaging/changelog, whose
# upstream part must be the project's version in CMakeLists.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
bash tools/install-missing.sh dpkg-dev lintian

version=$(sed -n '1s/^vornax (\([^)]*\)).*/\1/p' packaging/changelog)
project_version=$(sed -n 's/^project(vornax VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
if [ "${version%-*}" != "$project_version" ]; then
  echo "FAILED: packaging/changelog is at $version, CMakeLists.txt at $project_version; add a changelog entry" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
# Every file of the package carries the date of the newest changelog entry.
SOURCE_DATE_EPOCH=$(date -d "$(sed -n 's/^ -- .*>  //p' packaging/changelog | head -1)" +%s)
export SOURCE_DATE_EPOCH

echo "== build-static: vornax, vornax-sim, manual pages"
bash tools/build-static.sh vornax vornax-sim vornax_man_pages

echo "== vornax_${version}_${arch}.deb"
# The package's files are laid out in debian/vornax of a source-like tree, as
# dpkg-shlibdeps expects them.
tree=build-static/deb
root=$tree/debian/vornax
doc=$root/usr/share/doc/vornax
rm -rf "$tree" build-static/vornax_*.deb
DESTDIR=$root cmake --install build-static --prefix /usr >/dev/null
# Debian keeps binaries without symbols and without the compiler's notes.
strip --remove-section=.comment --remove-section=.note --strip-unneeded \
  "$root/usr/sbin/vornax" "$root/usr/bin/vornax-sim"
install -m 0644 packaging/copyright "$doc/copyright"
gzip -9nc packaging/changelog >"$doc/changelog.Debian.gz"
install -D -m 0644 packaging/lintian-overrides "$root/usr/share/lintian/overrides/vornax"
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/sbin/vornax" "$root/usr/bin/vornax-sim"

# Depends: the shared libraries vornax-sim needs (vornax needs none).
# Built-Using: the sources of the static libraries linked into vornax.
mkdir "$root/DEBIAN"
printf 'Source: vornax\n\nPackage: vornax\nArchitecture: any\n' >"$tree/debian/control"
depends=$(cd "$tree" && dpkg-shlibdeps -O debian/vornax/usr/bin/vornax-sim | sed -n 's/^shlibs:Depends=//p')
built_using=$(for lib in libc.a libstdc++.a libgcc.a libgcc_eh.a libnettle.a; do
  dpkg-query -S "$(realpath "$(g++ -print-file-name=$lib)")" | cut -d: -f1
done | sort -u | xargs dpkg-query -W -f='${source:Package} (= ${source:Version})\n' | sort -u | paste -sd, | sed 's/,/, /g')

installed_size=$(du -k -s --apparent-size "$root/usr" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCHITECTURE@/$arch/" -e "s/@INSTALLED_SIZE@/$installed_size/" \
    -e "s/@DEPENDS@/$depends/" -e "s/@BUILT_USING@/$built_using/" packaging/control >"$root/DEBIAN/control"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
find "$root" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

deb=build-static/vornax_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
dpkg-deb --contents "$deb"

echo "== lintian"
# Info tags are shown but pass; an error or a warning fails the package. Two
# tags are overridden, each with its reason in packaging/lintian-overrides:
# vornax is static on purpose, and the package is not for the Debian archive,
# so its first changelog entry has no ITP bug to close.
lintian --info --display-info --fail-on error,warning "$deb" 2>&1 | grep -v "running with root privileges" || {
  echo "FAILED: lintian rejects $deb" >&2
  exit 1
}
echo "lintian: no errors, no warnings"
echo "$deb"
