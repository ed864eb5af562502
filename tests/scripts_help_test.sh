#!/usr/bin/env bash
# Every script in scripts/ answers --help and -h without building or
# installing anything: run from a copy of the folder alone, with no
# cmake, apt-get or compiler on PATH, each says what it does, what it needs
# and about how long it takes, and leaves the copy as it was. scripts/fuzz
# lists the targets that fuzz/CMakeLists.txt builds.
#   scripts_help_test.sh SOURCEDIR
set -euo pipefail
source_dir=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/big5vga-scripts-help.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree" "$work/bin"
cp -r "$source_dir/scripts" "$work/tree/"
# The few tools a help text may use; nothing that builds.
for tool in bash sed cat echo printf; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
before=$(cd "$work/tree" && find . | sort)

failed=0
fail() {
  echo "$1" >&2
  failed=1
}
count=0
for script in "$work"/tree/scripts/*; do
  name=$(basename "$script")
  count=$((count + 1))
  for option in --help -h; do
    if ! out=$(cd "$work" && PATH="$work/bin" bash "$script" "$option" 2>"$work/err"); then
      fail "scripts/$name $option failed: $(cat "$work/err")"
      continue
    fi
    [ -s "$work/err" ] && fail "scripts/$name $option wrote to standard error: $(cat "$work/err")"
    grep -q '^Needs: ' <<<"$out" || fail "scripts/$name $option does not say what it needs"
    grep -q '^Takes: ' <<<"$out" || fail "scripts/$name $option does not say how long it takes"
    [ "$(wc -l <<<"$out")" -ge 4 ] || fail "scripts/$name $option says too little: $out"
  done
done
[ "$count" -ge 7 ] || fail "only $count scripts found in $source_dir/scripts"
after=$(cd "$work/tree" && find . | sort)
[ "$before" = "$after" ] || fail "a --help made files: $(diff <(echo "$before") <(echo "$after") || true)"

listed=$(PATH="$work/bin" bash "$work/tree/scripts/fuzz" --list | sort)
built=$(sed -n 's/^big5vga_fuzzer(\([A-Za-z0-9-]*\) .*/\1/p' "$source_dir/fuzz/CMakeLists.txt" | sort)
[ -n "$built" ] || fail "no big5vga_fuzzer() found in fuzz/CMakeLists.txt"
[ "$listed" = "$built" ] || fail "scripts/fuzz --list gives: $(echo $listed); fuzz/CMakeLists.txt builds: $(echo $built)"
help=$(PATH="$work/bin" bash "$work/tree/scripts/fuzz" --help)
for target in $built; do
  grep -qw -- "$target" <<<"$help" || fail "scripts/fuzz --help does not name the target $target"
done

exit "$failed"
