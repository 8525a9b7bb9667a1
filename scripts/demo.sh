#!/usr/bin/env bash
# Installs what is missing, builds Quarrow and segments a bundled sample image.
# The level images, segment-index files and their list go to demo-output/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# Only the programs; every option is set, so that whatever configured build/
# before, the tree is the same afterwards (scripts/test.sh sets its own).
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=Release -DQUARROW_BUILD_TESTS=OFF \
  -DQUARROW_BUILD_BENCH=OFF -DQUARROW_SANITIZE=OFF -DQUARROW_BUILD_PYTHON=OFF
mkdir -p "$root/demo-output"
cd "$root/demo-output"
# A run appends to its list and leaves the higher levels of a longer earlier
# run: the files of an earlier demo go first, so that these stand alone.
rm -f coffee_[0-9]*.ppm coffee_[0-9]*.ppm.bsi coffee_00.ppm.sil
"$root/build/quarrow" "$root/samples/coffee_180x120.ppm" coffee_%02d.ppm
echo "Results written to $root/demo-output/"
