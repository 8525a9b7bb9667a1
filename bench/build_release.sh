#!/usr/bin/env bash
# Builds the release tree the benchmarks run (with the Google Benchmark
# program, without the tests), printing the build's output only when it fails.
# Usage: bench/build_release.sh DIR (relative to the checkout)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
echo "== building $1 (release)"
build_log=$(mktemp)
trap 'rm -f "$build_log"' EXIT
if ! "$root/scripts/build.sh" "$1" -DCMAKE_BUILD_TYPE=Release -DQUARROW_BUILD_TESTS=OFF \
    -DQUARROW_BUILD_BENCH=ON > "$build_log" 2>&1; then
  cat "$build_log"
  exit 1
fi
