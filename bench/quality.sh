#!/usr/bin/env bash
# Measures segmentation quality on generated images whose ground truths are known.
#
#   bash bench/quality.sh
#
# Installs what is missing, builds a release tree (build-bench, as bench/run.sh
# does), draws the images, runs Quarrow over a grid of settings and
# scikit-image's felzenszwalb over a sweep of scales, scores both with
# quarrow-eval's standard protocol and its dataset summary (ODS and OIS) and
# prints the tables (bench/quality.py; also saved as
# build-bench/quality-table.txt).
#
# Settings, from the environment:
#   SET=scenes            scenes: photo-like scenes with four ground truths each
#                         (bench/scene_images.py); partitions: the first set,
#                         flat and textured partitions with one ground truth
#                         (bench/quality_images.py)
#   IMAGES=90 FIRST=0     how many images (60 for the partitions), and the seed of
#                         the first; settings were chosen on seeds from 0 and are
#                         reported on seeds from 1000
#   WIDTH=481             the scenes' width in pixels (scenes only)
#   K=300  SIGMA=1.5  MIN_SIZE=0.1%  FRACTION=0.1
#                         the Quarrow grid, lists separated by commas
#                         (SIGMA 0, MIN_SIZE 0 and FRACTION 1 leave the option out;
#                         MIN_SIZE may hold shares of the image such as 0.05%)
#   RULES='--small-first=0.6% --tie-order=scattered'
#                         further options to try, alternatives separated by ';'
#                         (an empty alternative: none)
#   BY=scale              the summary's axes for the ODS, separated by commas:
#                         levels, regions, scale
#   SCALES=16,32,...,16384  felzenszwalb's scales (sigma 0.8, min_size 20)
#   JOBS=4                runs at a time
#   PICTURE=file.png      also draw one image with both methods (PICTURE_IMAGE,
#                         PICTURE_TRUTH, PICTURE_REGIONS, PICTURE_SETTING='K options',
#                         more settings separated by ';' drawn below)
#   WORK=dir              keep the images and per-image tables there (a later
#                         run with the same WORK reuses the tables it finds)
#   BUILD_DIR=build-bench
#   QUARROW=... QUARROW_EVAL=...  use these programs: nothing is installed or
#                         built (the ctest smoke run does this)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
SET=${SET:-scenes}
if [ "$SET" = partitions ]; then IMAGES=${IMAGES:-60}; else IMAGES=${IMAGES:-90}; fi
FIRST=${FIRST:-0}
WIDTH=${WIDTH:-481}
K=${K:-300}
SIGMA=${SIGMA:-1.5}
MIN_SIZE=${MIN_SIZE:-0.1%}
FRACTION=${FRACTION:-0.1}
RULES=${RULES-"--small-first=0.6% --tie-order=scattered"}
BY=${BY:-scale}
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
  "$root/scripts/install-deps.sh" libbenchmark-dev python3-numpy python3-scipy python3-skimage python3-pil python3-opencv
  "$root/bench/build_release.sh" "$BUILD_DIR"
  quarrow=$root/$BUILD_DIR/quarrow
  quarrow_eval=$root/$BUILD_DIR/quarrow-eval
  table=$root/$BUILD_DIR/quality-table.txt
fi

if [ -n "${WORK:-}" ]; then
  work=$WORK
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/quarrow-quality-XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
images=$work/images-$SET-$FIRST-$IMAGES-$WIDTH
if [ ! -f "$images/images.txt" ]; then
  case $SET in
    scenes) "$python" "$root/bench/scene_images.py" "$images" "$IMAGES" "$FIRST" "$WIDTH" "$JOBS" ;;
    partitions) "$python" "$root/bench/quality_images.py" "$images" "$IMAGES" "$FIRST" ;;
    *) echo "quality.sh: SET must be scenes or partitions, not '$SET'" >&2; exit 2 ;;
  esac
fi

picture=()
if [ -n "${PICTURE:-}" ]; then
  picture=(--picture "$PICTURE")
  [ -z "${PICTURE_IMAGE:-}" ] || picture+=(--picture-image "$PICTURE_IMAGE")
  [ -z "${PICTURE_TRUTH:-}" ] || picture+=(--picture-truth "$PICTURE_TRUTH")
  [ -z "${PICTURE_REGIONS:-}" ] || picture+=(--picture-regions "$PICTURE_REGIONS")
  IFS=';' read -r -a picture_settings <<< "${PICTURE_SETTING:-$K}"
  for s in "${picture_settings[@]}"; do picture+=(--picture-setting "$s"); done
fi
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
if [ -n "$(git -C "$root" status --porcelain -- portable 2>/dev/null)" ]; then commit="$commit+changes"; fi
echo "== quality (commit $commit, $SET $FIRST..$((FIRST + IMAGES - 1)))"
mkdir -p "$work/$SET-$FIRST-$IMAGES-$WIDTH"
"$python" "$root/bench/quality.py" --quarrow "$quarrow" --eval "$quarrow_eval" --images "$images" \
  --work "$work/$SET-$FIRST-$IMAGES-$WIDTH" --jobs "$JOBS" --k "$K" --sigma "$SIGMA" --min-size "$MIN_SIZE" \
  --merge-fraction "$FRACTION" --rules "$RULES" --by "$BY" --scales "$SCALES" --title "$SET" \
  "${picture[@]}" | tee "$table"
