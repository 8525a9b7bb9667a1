#!/usr/bin/env bash
# Installs what is missing, builds Quarrow twice (release, and with the address
# and undefined-behaviour sanitizers), runs the whole test suite in both, and
# segments the bundled samples with the sanitizer build, then tries the
# README's quick start in a fresh clone (tests/quick_start.sh). Every step
# runs even when an earlier one failed; the status is 1 if any did.
#
# With --configure-only, the two trees are configured and checked to hold
# every kind of test, and nothing is built or run. With --cli-and-samples,
# the two trees are built and only their end-to-end tests (cli) and the
# sanitizer runs on the samples are run: .ci/run runs that part again on
# two processors, where the thread count must follow the processors the
# process may use.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
configure_only=0
cli_and_samples=0
case "${1:-}" in
  "") ;;
  --configure-only) configure_only=1 ;;
  --cli-and-samples) cli_and_samples=1 ;;
  *) echo "usage: scripts/test.sh [--configure-only | --cli-and-samples]" >&2; exit 2 ;;
esac
"$root/scripts/install-deps.sh"

failed=0

tree() {
  if [ "$configure_only" -eq 1 ]; then
    cmake -S "$root" -B "$root/$1" "${@:2}" > /dev/null
  else
    "$root/scripts/build.sh" "$@"
  fi
}

# Every option is set on each configure: a tree configured before by another
# script (scripts/demo.sh builds build/ without tests) keeps its cached
# options otherwise.
# The release build also builds the hot-step benchmarks and runs them once
# briefly (bench-smoke), so that they keep compiling and running.
# The Python package is built in the release tree only: no ordinary
# interpreter loads a module built with the sanitizers.
tree build -DCMAKE_BUILD_TYPE=Release -DQUARROW_BUILD_TESTS=ON \
  -DQUARROW_BUILD_BENCH=ON -DQUARROW_SANITIZE=OFF -DQUARROW_BUILD_PYTHON=ON
tree build-asan -DCMAKE_BUILD_TYPE=Debug -DQUARROW_BUILD_TESTS=ON \
  -DQUARROW_BUILD_BENCH=OFF -DQUARROW_SANITIZE=ON -DQUARROW_BUILD_PYTHON=OFF

# A tree whose suite lacks one of its kinds would pass with what is left.
kinds_build="unit cli python python-module python-batch bench-smoke"
kinds_build_asan="unit cli python"
for tree in build build-asan; do
  kinds=kinds_${tree//-/_}
  for kind in ${!kinds}; do
    if ! (cd "$root/$tree" && ctest -N -R "^$kind\$" | grep -q "Total Tests: 1"); then
      echo "FAILED: $tree has no '$kind' test"
      failed=1
    fi
  done
done
# Every test has a time limit: a deadlock fails its test instead of holding
# the suite for ctest's default of 25 minutes.
for tree in build build-asan; do
  untimed=$(cd "$root/$tree" && ctest --show-only=json-v1 | /usr/bin/python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    if not any(p["name"] == "TIMEOUT" for p in test.get("properties", [])):
        print(test["name"])')
  if [ -n "$untimed" ]; then
    echo "FAILED: $tree has tests without a timeout:" $untimed
    failed=1
  fi
done
[ "$configure_only" -eq 0 ] || exit "$failed"
if [ "$cli_and_samples" -eq 1 ]; then
  (cd "$root/build" && ctest --output-on-failure -R '^cli$') || failed=1
  (cd "$root/build-asan" && ctest --output-on-failure -R '^cli$') || failed=1
else
  (cd "$root/build" && ctest --output-on-failure) || failed=1
  (cd "$root/build-asan" && ctest --output-on-failure) || failed=1
fi

# Whole runs of the sanitizer build on the bundled samples: the small ones
# with each kernel reduction and with random filtering, the others with the
# defaults. A run fails on any status but 0, on anything written to standard
# error (where the sanitizers report), and when the level images, the
# segment-index files and the list entries do not match one for one.
sample_runs=0
sample_failures=0
check_sample_run() {
  local sample=$1 dir=$2
  shift 2
  local name stem ext status=0
  name=$(basename "$sample")
  stem=${name%.*}
  ext=${name##*.}
  mkdir -p "$dir"
  (cd "$dir" && "$root/build-asan/quarrow" "$sample" "${stem}_%02d.$ext" "$@" > stdout 2> stderr) || status=$?
  sample_runs=$((sample_runs + 1))
  local images bsi listed
  images=$(find "$dir" -name "${stem}_[0-9]*.$ext" | wc -l)
  bsi=$(find "$dir" -name "${stem}_[0-9]*.$ext.bsi" | wc -l)
  listed=$(cat "$dir/${stem}_00.$ext.sil" 2> /dev/null | wc -l)
  if [ "$status" -ne 0 ] || [ -s "$dir/stderr" ] || [ "$images" -eq 0 ] ||
     [ "$images" -ne "$bsi" ] || [ "$images" -ne "$listed" ]; then
    sample_failures=$((sample_failures + 1))
    echo "FAILED: quarrow $name $* (status $status, $images level images, $bsi .bsi files, $listed listed)"
    head -n 20 "$dir/stderr"
  fi
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for sample in "$root"/samples/*.pgm "$root"/samples/*.ppm; do
  base=$scratch/$(basename "$sample")
  if [ "$(stat -c %s "$sample")" -lt 10240 ]; then
    check_sample_run "$sample" "$base/mis"
    check_sample_run "$sample" "$base/mies" -m
    check_sample_run "$sample" "$base/d3p" -d
    check_sample_run "$sample" "$base/random" -s r0.2bcr0.5
  elif [ "$(stat -c %s "$sample")" -lt 204800 ]; then
    check_sample_run "$sample" "$base/mis"
  fi
done
echo "Sanitizer runs on the samples: $((sample_runs - sample_failures)) passed, $sample_failures failed"
[ "$sample_failures" -eq 0 ] || failed=1

[ "$cli_and_samples" -eq 1 ] || bash "$root/tests/quick_start.sh" || failed=1

exit "$failed"
