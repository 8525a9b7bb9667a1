#!/usr/bin/env bash
# Measures segmentation quality on generated images whose partitions are known.
#
#   bash bench/quality.sh
#
# Installs what is missing, builds a release tree (build-bench, as bench/run.sh
# does), draws the images (bench/quality_images.py: Voronoi and polygon
# partitions, a colour and a texture per region, blur and noise of known
# strength, fixed seeds), runs Quarrow over a grid of K, sigma, min-size and
# merge fraction and scikit-image's felzenszwalb over a sweep of scales,
# scores both with quarrow-eval and prints the tables (bench/quality.py; also saved as
# build-bench/quality-table.txt).
#
# Settings, from the environment:
#   IMAGES=36 FIRST=0     how many images, and the seed of the first
#   K=15,30,100,300,1000  SIGMA=0,0.5,0.8  MIN_SIZE=0,20,50  FRACTION=1
#                         the Quarrow grid (FRACTION: --merge-fraction, 1 = off)
#   SCALES=16,32,...,16384  felzenszwalb's scales (sigma 0.8, min_size 20)
#   JOBS=4                runs at a time
#   PICTURE=file.png      also draw one image with both methods (PICTURE_IMAGE,
#                         PICTURE_SETTING=K,sigma,min-size[,fraction])
#   BUILD_DIR=build-bench
#   QUARROW=... QUARROW_EVAL=...  use these programs: nothing is installed or
#                         built (the ctest smoke run does this)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
IMAGES=${IMAGES:-36}
FIRST=${FIRST:-0}
K=${K:-15,30,100,300,1000}
SIGMA=${SIGMA:-0,0.5,0.8}
MIN_SIZE=${MIN_SIZE:-0,20,50}
FRACTION=${FRACTION:-1}
SCALES=${SCALES:-16,32,64,128,256,512,1024,2048,4096,8192,16384}
JOBS=${JOBS:-4}
BUILD_DIR=${BUILD_DIR:-build-bench}

# Debian's Python modules live with Debian's interpreter, which need not be the
# first python3 on PATH.
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3)
export PYTHONDONTWRITEBYTECODE=1  # keep bench/ free of __pycache__

if [ -n "${QUARROW:-}" ]; then
  quarrow=$QUARROW
  quarrow_eval=${QUARROW_EVAL:?QUARROW_EVAL names quarrow-eval when QUARROW is given}
  table=/dev/null
else
  "$root/scripts/install-deps.sh" libbenchmark-dev python3-numpy python3-scipy python3-skimage
  "$root/bench/build_release.sh" "$BUILD_DIR"
  quarrow=$root/$BUILD_DIR/quarrow
  quarrow_eval=$root/$BUILD_DIR/quarrow-eval
  table=$root/$BUILD_DIR/quality-table.txt
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quarrow-quality-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$python" "$root/bench/quality_images.py" "$work/images" "$IMAGES" "$FIRST"

picture=()
if [ -n "${PICTURE:-}" ]; then
  picture=(--picture "$PICTURE")
  [ -z "${PICTURE_IMAGE:-}" ] || picture+=(--picture-image "$PICTURE_IMAGE")
  [ -z "${PICTURE_SETTING:-}" ] || picture+=(--picture-setting "$PICTURE_SETTING")
fi
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
if [ -n "$(git -C "$root" status --porcelain -- portable 2>/dev/null)" ]; then commit="$commit+changes"; fi
echo "== quality (commit $commit, images $FIRST..$((FIRST + IMAGES - 1)))"
mkdir -p "$work/runs"
"$python" "$root/bench/quality.py" --quarrow "$quarrow" --eval "$quarrow_eval" --images "$work/images" \
  --work "$work/runs" --jobs "$JOBS" --k "$K" --sigma "$SIGMA" --min-size "$MIN_SIZE" \
  --merge-fraction "$FRACTION" --scales "$SCALES" \
  "${picture[@]}" | tee "$table"
