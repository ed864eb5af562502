#!/usr/bin/env bash
# install_test.sh BUILDDIR VERSION
# Installs BUILDDIR with cmake --install into a scratch prefix that is not
# the configured one (DESTDIR and a moved prefix both), and checks the
# tree with install_check.sh.
set -euo pipefail

build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/dest" cmake --install "$build" --prefix /opt/big5vga >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; exit 1; }
"$(dirname "$0")/install_check.sh" "$work/dest/opt/big5vga" "$build" "$version"
