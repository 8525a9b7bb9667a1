#!/usr/bin/env bash
# Installs what is missing, builds Quarrow twice (release, and with the address
# and undefined-behaviour sanitizers) and runs the whole test suite in both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=Release
(cd "$root/build" && ctest --output-on-failure)

"$root/scripts/build.sh" build-asan -DCMAKE_BUILD_TYPE=Debug -DQUARROW_SANITIZE=ON
(cd "$root/build-asan" && ctest --output-on-failure)
