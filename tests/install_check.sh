#!/usr/bin/env bash
# install_check.sh PREFIX BUILDDIR VERSION
# Checks an installed big5vga under PREFIX (bin/, share/) as a user meets
# it: every file in its place, the installed big5vga run from a directory
# that has nothing of big5vga's finds its own font files and draws the
# same four screens as BUILDDIR's big5vga with BUILDDIR's font files, the
# tools answer and find the fonts too, and the manual pages open.
# Used by install_test.sh (cmake --install) and package_test.sh (the .deb).
set -euo pipefail

prefix=$(cd "$1" && pwd) build=$(cd "$2" && pwd) version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0 ok=1
fail() { echo "FAIL: $*" >&2; ok=0; }
# run CHECK: runs the function CHECK, whose fail calls mark it failed.
run() {
  ok=1
  "$1"
  if [ "$ok" -eq 1 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "failed: $1" >&2; fi
}

# The programs, and their manual pages as man finds them.
programs_and_pages() {
  for program in big5vga big5vga-mkfont big5vga-type big5vga-export big5vga-term; do
    [ -x "$prefix/bin/$program" ] || fail "no program bin/$program"
    page=$prefix/share/man/man1/$program.1.gz
    if ! gzip -t "$page" 2>/dev/null; then
      fail "no gzipped manual page share/man/man1/$program.1.gz"
    elif ! zcat "$page" | grep -q "^\.TH \"$program\" \"1\""; then
      fail "share/man/man1/$program.1.gz is not the manual page of $program(1)"
    elif command -v man >/dev/null && [ -z "$(MANWIDTH=80 man -l "$page" 2>/dev/null)" ]; then
      fail "man -l share/man/man1/$program.1.gz shows nothing"
    fi
  done
}

# The font files, with their lengths as the format gives them.
font_files() {
  while read -r name length; do
    file=$prefix/share/big5vga/c/et3/$name
    [ -f "$file" ] || { fail "no font file share/big5vga/c/et3/$name"; continue; }
    [ "$(stat -c %s "$file")" = "$length" ] || fail "share/big5vga/c/et3/$name is $(stat -c %s "$file") bytes, not $length"
  done <<'TABLE'
STDFONT.24 942768
SPCFONT.24 29376
SPCFSUPP.24 26280
ASCFONT.24 12288
STDFONT.15 392820
SPCFONT.15 12240
SPCFSUPP.15 10950
ASCFONT.15 3840
big5vga-uao.24 425880
big5vga-uao.15 177450
TABLE
}

documents() {
  doc=$prefix/share/doc/big5vga
  [ -f "$doc/README.md" ] || fail "no share/doc/big5vga/README.md"
  for page in terminal tools developers; do
    [ -f "$doc/docs/$page.md" ] || fail "no share/doc/big5vga/docs/$page.md, which the README links to"
  done
  for licence in Expat Arphic-1999 OFL-1.1 Apache-2.0 Bitstream-Vera; do
    grep -q "^License: $licence\$" "$doc/copyright" 2>/dev/null || fail "share/doc/big5vga/copyright lacks the $licence licence"
  done
}

# The demonstration, installed, from a directory of no importance to it,
# against the build tree's with the build's font files.
demo_from_elsewhere() {
  mkdir -p "$work/home"
  status=0
  (cd "$work/home" && env -u BIG5VGA_DRIVE_C BIG5VGA_VIDEO=headless BIG5VGA_SNAPSHOTS="$work/installed" \
    "$prefix/bin/big5vga" </dev/null >"$work/installed.out" 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "installed big5vga exited with $status: $(cat "$work/installed.out")"
  BIG5VGA_DRIVE_C="$build/share/big5vga/c" BIG5VGA_VIDEO=headless BIG5VGA_SNAPSHOTS="$work/built" \
    "$build/big5vga" </dev/null >/dev/null 2>&1 || fail "the build tree's big5vga failed"
  for n in 1 2 3 4; do
    if [ ! -f "$work/installed/screen-$n.png" ]; then
      fail "installed big5vga saved no screen-$n.png"
    elif ! cmp -s "$work/installed/screen-$n.png" "$work/built/screen-$n.png"; then
      cp "$work/installed/screen-$n.png" "$build/install-check-screen-$n.png"
      fail "installed big5vga's screen $n differs from the build tree's (kept as $build/install-check-screen-$n.png)"
    fi
  done
}

# The same in a window on an X server of its own (Xvfb, which picks a free
# display number itself), four keys typed into it: the installed program
# opens its window with the libraries the package depends on, and shows the
# same screens. Skipped where Xvfb or xdotool is missing.
window_from_elsewhere() {
  if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "install_check: no Xvfb or xdotool, the window is not tried" >&2
    return
  fi
  mkdir -p "$work/home"
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  display=
  read -r display <"$work/displayfd" || true
  if [ -z "$display" ]; then
    fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    return
  fi
  status=0
  (
    cd "$work/home"
    export DISPLAY=":$display"
    env -u BIG5VGA_DRIVE_C -u WAYLAND_DISPLAY BIG5VGA_VIDEO=window BIG5VGA_SNAPSHOTS="$work/window" \
      timeout 120 "$prefix/bin/big5vga" </dev/null >"$work/window.out" 2>&1 &
    program=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^big5vga$' | head -n 1)
    if [ -z "$window" ]; then
      wait "$program"
      exit 100
    fi
    xdotool windowfocus --sync "$window" && xdotool key --delay 40 space space space space
    wait "$program"
  ) || status=$?
  if [ "$status" -eq 100 ]; then
    fail "installed big5vga showed no window: $(cat "$work/window.out")"
  fi
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  [ "$status" -eq 0 ] || [ "$status" -eq 100 ] || fail "installed big5vga in a window exited with $status: $(cat "$work/window.out")"
  for n in 1 2 3 4; do
    cmp -s "$work/window/screen-$n.png" "$work/built/screen-$n.png" ||
      fail "installed big5vga's window screen $n is missing or differs from the build tree's"
  done
}

tool_versions() {
  for tool in big5vga-mkfont big5vga-type big5vga-export big5vga-term; do
    if ! out=$("$prefix/bin/$tool" --version 2>&1); then
      fail "$tool --version failed: $out"
    elif ! grep -qF "$version" <<<"$out"; then
      fail "$tool --version does not say $version: $out"
    fi
  done
}

# big5vga-type, from the same directory, draws with the installed fonts.
type_from_elsewhere() {
  mkdir -p "$work/home"
  (cd "$work/home" && printf 'big5vga\n' | env -u BIG5VGA_DRIVE_C "$prefix/bin/big5vga-type" -o typed.png >"$work/type.out" 2>&1) ||
    fail "installed big5vga-type could not draw a line: $(cat "$work/type.out")"
  [ -f "$work/home/typed.png" ] || fail "installed big5vga-type saved no typed.png"
}

# big5vga-term, from the same directory, runs a command headless and saves
# its screen drawn with the installed fonts.
term_from_elsewhere() {
  mkdir -p "$work/home"
  local status=0
  (cd "$work/home" && env -u BIG5VGA_DRIVE_C BIG5VGA_VIDEO=headless "$prefix/bin/big5vga-term" --snapshot term.png \
    sh -c 'printf "\244\244\244\345"; exit 4' </dev/null >"$work/term.out" 2>&1) || status=$?
  [ "$status" -eq 4 ] || fail "installed big5vga-term did not end with its command's status 4 but $status: $(cat "$work/term.out")"
  [ -f "$work/home/term.png" ] || fail "installed big5vga-term saved no term.png"
}

# big5vga-export without DIR reads the same installed fonts.
export_from_elsewhere() {
  mkdir -p "$work/home"
  (cd "$work/home" && env -u BIG5VGA_DRIVE_C "$prefix/bin/big5vga-export" --quiet --bdf installed >"$work/export.out" 2>&1) ||
    fail "installed big5vga-export could not read the installed fonts: $(cat "$work/export.out")"
  grep -q '^COMMENT .*/share/big5vga/c/et3/STDFONT.24$' "$work/home/installed-24.bdf" 2>/dev/null ||
    fail "installed big5vga-export did not read share/big5vga/c/et3/"
}

for check in programs_and_pages font_files documents demo_from_elsewhere window_from_elsewhere tool_versions \
  type_from_elsewhere export_from_elsewhere term_from_elsewhere; do
  run "$check"
done
echo "install: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
