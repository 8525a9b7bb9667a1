#!/usr/bin/env bash
# Configures and builds one build tree. Usage: scripts/build.sh DIR [cmake options...]
# Builds with one job per processor, or CMAKE_BUILD_PARALLEL_LEVEL jobs when it is set.
set -euo pipefail
dir=$1; shift
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/$dir" "$@" > /dev/null
cmake --build "$root/$dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
