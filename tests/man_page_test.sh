#!/usr/bin/env bash
# Checks that a manual page keeps up with its program.
#
#   man_page_test.sh options PROGRAM PAGE
#     every option that PROGRAM --help lists is named in the roff PAGE;
#   man_page_test.sh settings SOURCEDIR PAGE
#     every BIG5VGA_ variable named in a string in SOURCEDIR's C++ files is
#     named in PAGE.
#
# The help is read for anything shaped like an option (-x, --name, the
# name of --name=VALUE) wherever it stands, so rewording the help does not
# matter; only an option missing from the page fails.
set -euo pipefail

mode=$1 subject=$2 page=$3

# The page as plain text: roff's escaped hyphens and font changes undone.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\(em/-/g' "$page")

missing=0
check() {
  if ! grep -qE -- "(^|[^A-Za-z0-9_-])$1([^A-Za-z0-9_-]|\$)" <<<"$text"; then
    echo "$page does not name $1 ($2)" >&2
    missing=1
  fi
}

case $mode in
options)
  help=$("$subject" --help) || { echo "$subject --help failed" >&2; exit 1; }
  names=$(grep -oE -- '(^|[^A-Za-z0-9_-])--?[A-Za-z][A-Za-z0-9-]*' <<<"$help" | sed -E 's/^[^-]+//' | sort -u)
  [ -n "$names" ] || { echo "$subject --help lists no option" >&2; exit 1; }
  for name in $names; do check "$name" "in $(basename "$subject") --help"; done
  ;;
settings)
  names=$(find "$subject" -name "*.cpp" -o -name "*.hpp" | xargs cat | grep -oE '"BIG5VGA_[A-Z0-9_]+"' | tr -d '"' | sort -u)
  [ -n "$names" ] || { echo "no BIG5VGA_ setting found in $subject" >&2; exit 1; }
  for name in $names; do check "$name" "read in $subject"; done
  ;;
*)
  echo "usage: $0 options PROGRAM PAGE | settings SOURCEDIR PAGE" >&2
  exit 2
  ;;
esac
exit "$missing"
