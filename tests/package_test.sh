#!/usr/bin/env bash
# package_test.sh [DEB]
# Unpacks the Debian package (build/big5vga_*.deb by default) into a
# scratch root with dpkg-deb -x, so nothing is installed on the machine,
# checks its Depends against the libraries its programs load, and checks
# the tree under usr/ with install_check.sh against build/.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -gt 0 ]; then
  deb=$1
else
  debs=(build/big5vga_*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package_test: want one build/big5vga_*.deb (scripts/package)" >&2; exit 1; }
  deb=${debs[0]}
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"

failed=0
# Each library that a program needs, by its soname, and the package that
# must be in Depends for it.
depends=$(dpkg-deb -f "$deb" Depends)
needed=$(for program in "$work"/root/usr/bin/*; do readelf -d "$program"; done | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u)
while read -r soname package; do
  if grep -qx "$soname" <<<"$needed" && ! grep -qE "(^|, )$package( |,|\$)" <<<"$depends"; then
    echo "FAIL: the programs need $soname but Depends lacks $package: $depends" >&2
    failed=1
  fi
done <<'TABLE'
libpng16.so.16 libpng16-16
libfreetype.so.6 libfreetype6
libfontconfig.so.1 libfontconfig1
libSDL2-2.0.so.0 libsdl2-2.0-0
TABLE
for soname in libpng16.so.16 libfreetype.so.6 libfontconfig.so.1; do
  grep -qx "$soname" <<<"$needed" || { echo "FAIL: no program links $soname: is this the package's build?" >&2; failed=1; }
done

echo "package_test: $(basename "$deb") unpacked; its tree:" >&2
tests/install_check.sh "$work/root/usr" build "$(dpkg-deb -f "$deb" Version)" || failed=1
exit "$failed"
