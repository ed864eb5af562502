#!/usr/bin/env bash
# What scripts/test prints, run for real (scripts/setup, cmake, ctest) on a
# tiny project of the test's own with the repository's scripts and presets:
# on success, no build output and no line a test, only CTest's summary; a
# test that fails, its output and the summary's list; a build that fails,
# the build's output and no tests; with --verbose or CI=true, everything.
# The heavy steps of CI=true (benchmarks, memcheck, fuzzing, the package,
# the examples) are stand-ins that say their name, and dpkg-query says that
# every package is installed, so that nothing is installed or built for
# long.
#   scripts_test_output_test.sh SOURCEDIR
set -euo pipefail
source_dir=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/big5vga-scripts-test.XXXXXX")
trap "rm -rf \"$work\"" EXIT
mkdir -p "$work/bin"
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
printf 'install ok installed'
EOF
chmod +x "$work/bin/dpkg-query"

# tree NAME: a fresh tree with the real scripts/test and scripts/setup, the
# real presets, and a project whose build and tests the environment shapes.
tree() {
  local dir=$work/$1
  mkdir -p "$dir/scripts" "$dir/tests"
  cp "$source_dir/scripts/test" "$source_dir/scripts/setup" "$dir/scripts/"
  cp "$source_dir/CMakePresets.json" "$dir/"
  for stand_in in scripts/bench scripts/memcheck scripts/fuzz scripts/package scripts/examples tests/package_test.sh; do
    printf '#!/bin/sh\necho "stand-in %s ran"\n' "$stand_in" >"$dir/$stand_in"
    chmod +x "$dir/$stand_in"
  done
  cat >"$dir/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.21)
project(tiny NONE)
enable_testing()
add_custom_target(noise ALL COMMAND echo build-noise-line)
if(DEFINED ENV{TINY_BREAK_BUILD})
  add_custom_target(broken ALL COMMAND echo the-build-broke-here COMMAND false)
endif()
foreach(n RANGE 1 12)
  add_test(NAME tiny.Passes${n} COMMAND sh -c "echo passing-output-${n}")
endforeach()
if(DEFINED ENV{TINY_FAIL_TEST})
  add_test(NAME tiny.Fails COMMAND sh -c "echo failing-output; exit 3")
endif()
EOF
  echo "$dir"
}

failed=0
fail() {
  echo "$1" >&2
  failed=1
}
# run NAME ARGS...: scripts/test in a fresh tree; its output in $out, its
# status in $status.
run() {
  local name=$1
  shift
  local dir
  dir=$(tree "$name")
  status=0
  out=$(cd "$dir" && env -u CI -u BIG5VGA_SANITIZE_TESTS -u BIG5VGA_PACKAGE_TESTS -u BIG5VGA_EXAMPLE_TESTS \
    PATH="$work/bin:$PATH" "$@" 2>&1) || status=$?
}
has() { grep -qF -- "$2" <<<"$out" || fail "$1: the output lacks \"$2\": $out"; }
lacks() { ! grep -qF -- "$2" <<<"$out" || fail "$1: the output has \"$2\": $out"; }

run success bash scripts/test
[ "$status" -eq 0 ] || fail "success: status $status: $out"
has success "100% tests passed, 0 tests failed out of 12"
lacks success build-noise-line
lacks success passing-output
lacks success "Test  #"
lacks success "-- Configuring"
[ "$(wc -l <<<"$out")" -le 6 ] || fail "success: more than 6 lines: $out"

run failing-test env TINY_FAIL_TEST=1 bash scripts/test
[ "$status" -ne 0 ] || fail "failing-test: status 0"
has failing-test failing-output
has failing-test "tests failed out of 13"
has failing-test tiny.Fails
lacks failing-test passing-output
lacks failing-test build-noise-line

run failing-build env TINY_BREAK_BUILD=1 bash scripts/test
[ "$status" -ne 0 ] || fail "failing-build: status 0"
has failing-build the-build-broke-here
has failing-build "the build (dev) failed"
lacks failing-build "tests passed"

run verbose bash scripts/test --verbose
[ "$status" -eq 0 ] || fail "verbose: status $status: $out"
has verbose build-noise-line
has verbose "tiny.Passes1 "
has verbose "100% tests passed"

run ci env CI=true bash scripts/test
[ "$status" -eq 0 ] || fail "CI=true: status $status: $out"
has CI=true build-noise-line
has CI=true "tiny.Passes1 "
has CI=true "Test project $work/ci/build-sanitize"
for stand_in in scripts/bench scripts/memcheck scripts/fuzz scripts/examples tests/package_test.sh; do
  has CI=true "stand-in $stand_in ran"
done

run usage bash scripts/test --quiet
[ "$status" -eq 2 ] || fail "scripts/test --quiet: status $status, not 2: $out"

exit "$failed"
