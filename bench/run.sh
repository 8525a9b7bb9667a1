#!/usr/bin/env bash
# Benchmarks Quarrow against two single-level graph segmentations.
#
#   bash bench/run.sh
#
# Installs what is missing, builds a release tree (build-bench, with the Google
# Benchmark program), makes test images of about 0.15, 0.5, 1, 2 and 4
# megapixels from samples/coffee_481x321.ppm and the 2000 x 2000 photograph
# of bench/photo_mosaic.py, runs the hot-step benchmarks
# once, then times the whole quarrow process and the peers' single level on
# every image and prints the table (also saved as build-bench/bench-table.txt).
#
# Settings, from the environment:
#   RUNS=5          runs per measurement; the median is reported
#   K=300           the contrast allowance, for Quarrow and the peers
#   BUILD_DIR=build-bench
#   HOT_STEPS=1     0 skips the Google Benchmark program
#   SIZES=all       or a count n: only the n smallest images
#   PHOTO=1         0 leaves out the 2000 x 2000 photograph (whole run and building alone)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
RUNS=${RUNS:-5}
K=${K:-300}
BUILD_DIR=${BUILD_DIR:-build-bench}
HOT_STEPS=${HOT_STEPS:-1}
SIZES=${SIZES:-all}
PHOTO=${PHOTO:-1}

# Building needs the project's packages and Google Benchmark. The peers are
# scikit-image's felzenszwalb and OpenCV's ximgproc graph segmentation;
# Debian's python3-opencv depends on libopencv-contrib406, which holds
# ximgproc, so no -dev package is needed for it. A peer that cannot be
# installed is reported as n/a in the table.
build_packages=(libbenchmark-dev)
peer_packages=(python3-numpy python3-skimage python3-opencv)
"$root/scripts/install-deps.sh" "${build_packages[@]}"
"$root/scripts/install-deps.sh" "${peer_packages[@]}" ||
  echo "warning: could not install ${peer_packages[*]}; missing peers show as n/a" >&2

# Debian's Python modules live with Debian's interpreter, which need not be the
# first python3 on PATH.
python=/usr/bin/python3
export PYTHONDONTWRITEBYTECODE=1  # keep bench/ free of __pycache__
[ -x "$python" ] || python=$(command -v python3)

"$root/bench/build_release.sh" "$BUILD_DIR"
build="$root/$BUILD_DIR"

mapfile -t images < <("$python" "$root/bench/make_images.py" "$root/samples/coffee_481x321.ppm" "$build/bench-images")
if [ "$SIZES" != all ]; then images=("${images[@]:0:$SIZES}"); fi
# The 2000 x 2000 photograph, made of scikit-image's sample photographs.
photo=()
if [ "$PHOTO" != 0 ]; then
  if "$python" "$root/bench/photo_mosaic.py" "$build/bench-images/photo_2000x2000.ppm"; then
    photo=(--photo "$build/bench-images/photo_2000x2000.ppm")
  else
    echo "warning: could not make the 2000 x 2000 photograph (python3-skimage); it is left out" >&2
  fi
fi

if [ "$HOT_STEPS" != 0 ]; then
  echo "== hot steps (Google Benchmark, 481x321 sample)"
  "$build/quarrow_bench" 2>&1 | grep -v '^\*\*\*WARNING\*\*\* Library was built as DEBUG'
  echo
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quarrow-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
if [ -n "$(git -C "$root" status --porcelain -- portable 2>/dev/null)" ]; then commit="$commit+changes"; fi

echo "== whole runs (commit $commit, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg))"
"$python" "$root/bench/measure.py" --quarrow "$build/quarrow" --work "$work" --runs "$RUNS" --k "$K" "${photo[@]}" "${images[@]}" |
  tee "$build/bench-table.txt"
