#!/usr/bin/env bash
# The README and the pages of docs/ hold together, checked without running
# anything: the README stays under 12 KB, a newcomer's read; every link and
# picture of a page leads to a file, and every #anchor to a heading there;
# every code block is marked as one kind (scripts/examples --check), so
# that none of the examples goes unrun without a word; and the README's
# settings table names every setting the stand-in machine reads.
#   docs_pages_test.sh SOURCEDIR
set -euo pipefail
source_dir=$1
cd "$source_dir"

failed=0
fail() {
  echo "$1" >&2
  failed=1
}

size=$(stat -c %s README.md)
[ "$size" -lt 12288 ] || fail "README.md is $size bytes, not under 12288: move the detail into docs/"

# The anchors GitHub makes of a page's headings: lower case, punctuation
# but hyphens and underscores dropped, each space a hyphen.
anchors() {
  awk '/^```/ { fence = !fence; next } !fence && /^#+ / {
    sub(/^#+ +/, ""); s = tolower($0); gsub(/[^a-z0-9 _-]/, "", s); gsub(/ /, "-", s); print s }' "$1"
}

for page in README.md docs/*.md; do
  dir=$(dirname "$page")
  # Link targets outside code: ](target) of links and pictures.
  targets=$(awk '/^```/ { fence = !fence; next } !fence' "$page" | grep -oE '\]\([^) ]+\)' | sed -E 's/^\]\((.*)\)$/\1/' || true)
  for target in $targets; do
    case $target in http://* | https://* | mailto:*) continue ;; esac
    file=${target%%#*}
    anchor=
    [ "$file" != "$target" ] && anchor=${target#*#}
    if [ -z "$file" ]; then
      file=$page
    else
      file=$dir/$file
      if [ ! -e "$file" ]; then
        fail "$page links to $target, and there is no $file"
        continue
      fi
    fi
    if [ -n "$anchor" ]; then
      case $file in
      *.md) anchors "$file" | grep -qxF -- "$anchor" || fail "$page links to $target, and $file has no heading #$anchor" ;;
      *) fail "$page links to $target: an anchor in a file that is not a page" ;;
      esac
    fi
  done
done

bash scripts/examples --check || fail "scripts/examples --check failed (above)"

# The settings table: the rows of README.md's section Settings.
table=$(awk '/^## / { inside = ($0 == "## Settings") } inside && /^\| `BIG5VGA_/' README.md)
names=$(find platform text -name "*.cpp" -o -name "*.hpp" | xargs cat | grep -oE '"BIG5VGA_[A-Z0-9_]+"' | tr -d '"' | sort -u)
[ -n "$names" ] || fail "no BIG5VGA_ setting found in platform/ and text/"
for name in $names; do
  grep -qF "| \`$name\` |" <<<"$table" || fail "README.md's Settings table has no row for $name, which platform/ or text/ reads"
done

exit "$failed"
