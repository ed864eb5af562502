#!/usr/bin/env bash
# package_test.sh [DEB]
# Unpacks the Debian package (build/big5vga_*.deb by default) into a
# scratch root with dpkg-deb -x, so nothing is installed on the machine,
# checks its Depends against the libraries its programs load (each one's
# package on this machine), its Recommends and Suggests, and the tree under
# usr/ with install_check.sh against build/.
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
# Each library that a program needs, found as the dynamic loader finds it,
# must come from a package that Depends names.
depended=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | awk '{ print $1 }')
needed=$(for program in "$work"/root/usr/bin/*; do readelf -d "$program"; done | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u)
# SDL is loaded at run time when the window opens: it counts as needed.
needed="$needed libSDL2-2.0.so.0"
[ -n "$needed" ] || { echo "FAIL: the programs need no shared library: are they the package's?" >&2; failed=1; }
for soname in $needed; do
  path=$(ldconfig -p | awk -v soname="$soname" '$1 == soname && !found { print $NF; found = 1 }')
  owner=
  for candidate in "$path" "${path#/usr}" "/usr$path"; do
    owner=$(dpkg-query -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1) || true
    [ -n "$owner" ] && break
  done
  if [ -z "$owner" ]; then
    echo "FAIL: no installed package holds $soname (${path:-not found}), which the programs need" >&2
    failed=1
  elif ! grep -qxF "$owner" <<<"$depended"; then
    echo "FAIL: the programs need $soname, from $owner, but Depends lacks it: $(dpkg-deb -f "$deb" Depends)" >&2
    failed=1
  fi
done

# The fonts that big5vga-mkfont draws from by default are recommended, and
# fonttosfnt, which big5vga-export --otb runs, is suggested.
fields() { dpkg-deb -f "$deb" "$1" | tr ',' '\n' | awk '{ print $1 }'; }
for want in Recommends:fonts-arphic-uming Recommends:fonts-terminus-otb Suggests:xfonts-utils; do
  field=${want%%:*} package=${want#*:}
  fields "$field" | grep -qxF "$package" ||
    { echo "FAIL: $field lacks $package: $(dpkg-deb -f "$deb" "$field")" >&2; failed=1; }
done

echo "package_test: $(basename "$deb") unpacked; its tree:" >&2
tests/install_check.sh "$work/root/usr" build "$(dpkg-deb -f "$deb" Version)" || failed=1
exit "$failed"
