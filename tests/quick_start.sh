#!/usr/bin/env bash
# The README's quick start, in a fresh clone of what is committed, in both
# orders: scripts/demo.sh then scripts/test.sh must leave test.sh's trees with
# every kind of test (a tree configured by the demo without tests once gave a
# release suite of one benchmark), and scripts/demo.sh after scripts/test.sh
# must still build the program and segment its sample. test.sh is run with
# --configure-only: its builds and suites are what the caller runs already.
# Usage: tests/quick_start.sh [CHECKOUT] (default: the one this file is in).
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)

if ! command -v git > /dev/null; then
  echo "Quick start in a fresh clone: skipped, git is not installed"
  exit 0
fi
if ! git -C "$root" rev-parse --verify -q HEAD > /dev/null 2>&1; then
  echo "Quick start in a fresh clone: skipped, $root is not a git checkout"
  exit 0
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
clone=$scratch/clone
git clone -q "$root" "$clone"

failures=0
fail() {
  echo "FAILED: quick start: $*"
  failures=$((failures + 1))
}

# demo.sh writes one run's files: as many level images as segment-index
# files, each named once in the list, and says where they are.
check_demo() {
  local order=$1 log=$scratch/demo-$1.log
  if ! bash "$clone/scripts/demo.sh" > "$log" 2>&1; then
    fail "scripts/demo.sh ($order) failed"
    tail -n 20 "$log"
    return
  fi
  local out=$clone/demo-output images bsi listed
  images=$(find "$out" -name 'coffee_[0-9]*.ppm' | wc -l)
  bsi=$(find "$out" -name 'coffee_[0-9]*.ppm.bsi' | wc -l)
  listed=$(cat "$out/coffee_00.ppm.sil" 2> /dev/null | wc -l)
  if [ "$images" -eq 0 ] || [ "$images" -ne "$bsi" ] || [ "$images" -ne "$listed" ]; then
    fail "scripts/demo.sh ($order) wrote $images level images, $bsi .bsi files, $listed listed"
  fi
  grep -q "^Results written to $out/\$" "$log" || fail "scripts/demo.sh ($order) did not say where the results are"
}

check_test_configuration() {
  local order=$1 log=$scratch/test-$1.log
  if ! bash "$clone/scripts/test.sh" --configure-only > "$log" 2>&1; then
    fail "scripts/test.sh ($order) does not configure the whole suite"
    cat "$log"
  fi
}

check_demo "demo first"
check_test_configuration "after the demo"
check_demo "after the test trees"

if [ "$failures" -eq 0 ]; then
  echo "Quick start in a fresh clone: demo then test, then demo again: passed"
fi
[ "$failures" -eq 0 ]
