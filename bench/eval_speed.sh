#!/usr/bin/env bash
# Times quarrow-eval with the standard protocol on dataset-sized cases, runs
# of samples/coffee_481x321.ppm against five synthetic human segmentations:
#
#   default       the 47 levels of a default run (its list);
#   recommended   the about 140 levels of a run with the recommended settings
#                 (--sigma=0.8 --min-size=100 --merge-fraction=0.1), from its
#                 list and from its hierarchy file, and the simple protocol
#                 on its list.
#
#   bash bench/eval_speed.sh
#
# The humans are made here, not shipped. For the default run: coarse levels
# (16 to 72 regions) of the run and of two runs with random edge rejection
# (other hierarchies, so their boundaries lie near the level's but not on
# them), and a partition into 25 cells around fixed points (straight borders
# that follow nothing in the image). For the recommended run: four coarse
# levels (20 to 50 regions) of it, of a run with random edge rejection and of
# a default run, each moved by a smooth random displacement of up to 3 pixels
# (borders near the image's edges but nowhere on the run's own), and the
# cells. Prints the wall time of each run and the median of each case, the
# recommended standard case against 0.5 s.
#
# Settings, from the environment:
#   BUILD_DIR=build   a release build holding quarrow and quarrow-eval
#   RUNS=5            timed runs; the median is reported
#   BASELINE=         another quarrow-eval to time beside it on the same
#                     inputs (an older build), with the ratio of the medians
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-5}
BASELINE=${BASELINE:-}
quarrow=$root/$BUILD_DIR/quarrow
eval_program=$root/$BUILD_DIR/quarrow-eval
sample=$root/samples/coffee_481x321.ppm
recommended=(--sigma=0.8 --min-size=100 --merge-fraction=0.1)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/alt1" "$work/alt2" "$work/humans" "$work/rec" "$work/recalt" "$work/rechumans"
(cd "$work/run" && "$quarrow" "$sample" cof_%02d.ppm > /dev/null)
(cd "$work/alt1" && "$quarrow" "$sample" cof_%02d.ppm 300 -s r0.3bc > /dev/null)
(cd "$work/alt2" && "$quarrow" "$sample" cof_%02d.ppm 1500 -s r0.3bc > /dev/null)
(cd "$work/rec" && "$quarrow" --quiet "${recommended[@]}" --outputs=bsi,tree "$sample" cof_%03d.ppm)
(cd "$work/recalt" && "$quarrow" --quiet "${recommended[@]}" --outputs=bsi "$sample" cof_%03d.ppm 300 -s r0.3bc)
cp "$work/run/cof_38.ppm.bsi" "$work/humans/h1.bsi"
cp "$work/alt1/cof_39.ppm.bsi" "$work/humans/h2.bsi"
cp "$work/alt2/cof_36.ppm.bsi" "$work/humans/h3.bsi"
cp "$work/run/cof_40.ppm.bsi" "$work/humans/h4.bsi"
# numpy and scipy are Debian's python3-numpy and python3-scipy, installed
# for the system's interpreter.
python=python3
python3 -c 'import numpy, scipy' 2> /dev/null || python=/usr/bin/python3
PYTHONPATH=$root/bindings/python "$python" - "$work" <<'PY'
import glob
import os
import sys
import numpy as np
from scipy import ndimage
from quarrow import read_bsi, region_count, write_bsi

work = sys.argv[1]
width, height = 481, 321
state = 12345
points = []
for _ in range(25):  # a fixed linear congruential sequence
    state = (state * 1103515245 + 12345) % 2**31
    x = state % width
    state = (state * 1103515245 + 12345) % 2**31
    points.append((x, state % height))
ys, xs = np.mgrid[0:height, 0:width]
cells = np.argmin(np.stack([(xs - x) ** 2 + (ys - y) ** 2 for x, y in points]), axis=0).astype(np.int32)
write_bsi(os.path.join(work, "humans", "h5.bsi"), cells)
write_bsi(os.path.join(work, "rechumans", "h5.bsi"), cells)


def level_with(folder, pattern, regions):
    """The first level with at most `regions` regions."""
    for path in sorted(glob.glob(os.path.join(work, folder, pattern))):
        labels = read_bsi(path)
        if region_count(labels) <= regions:
            return labels
    raise SystemExit("no level of %s has at most %d regions" % (folder, regions))


random = np.random.default_rng(2024)
sources = [level_with("rec", "cof_*.bsi", 50), level_with("recalt", "cof_*.bsi", 40),
           level_with("run", "cof_*.bsi", 35), level_with("rec", "cof_*.bsi", 20)]
for number, labels in enumerate(sources, 1):
    # A smooth displacement of up to 3 pixels moves every border a little.
    dx = ndimage.gaussian_filter(random.standard_normal((height, width)), 10)
    dy = ndimage.gaussian_filter(random.standard_normal((height, width)), 10)
    dx *= 3.0 / np.abs(dx).max()
    dy *= 3.0 / np.abs(dy).max()
    sx = np.clip(np.rint(xs + dx), 0, width - 1).astype(int)
    sy = np.clip(np.rint(ys + dy), 0, height - 1).astype(int)
    write_bsi(os.path.join(work, "rechumans", "h%d.bsi" % number), labels[sy, sx].astype(np.int32))
PY

# The median of RUNS wall times of a command, in seconds.
median_time() {
  local times=() start end
  for ((i = 1; i <= RUNS; i++)); do
    start=$(date +%s.%N)
    "$@" > /dev/null
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# One case: its median, and the baseline's beside it when there is one
# (not for a hierarchy file, which an older build may not read).
time_case() {
  local label=$1
  shift
  local now
  now=$(median_time "$eval_program" "$@")
  if [ -n "$BASELINE" ] && [[ "$*" != *.qtree* ]]; then
    local before
    before=$(median_time "$BASELINE" "$@")
    printf '%-40s %6.3f s   baseline %6.3f s   ratio %.3f\n' "$label" "$now" "$before" "$(echo "$now / $before" | bc -l)"
  else
    printf '%-40s %6.3f s\n' "$label" "$now"
  fi
  last_median=$now
}

levels=$(wc -l < "$work/run/cof_00.ppm.sil")
reclevels=$(wc -l < "$work/rec/cof_000.ppm.sil")
echo "481 x 321 pixels against 5 human segmentations; median of $RUNS runs"
time_case "default run, $levels levels, standard" --protocol standard --csv "$work/run/cof_00.ppm.sil" \
  --gt "$work/humans"/h*.bsi
time_case "recommended, $reclevels levels, simple" --csv "$work/rec/cof_000.ppm.sil" --gt "$work/rechumans"/h*.bsi
time_case "recommended, $reclevels levels, standard, tree" --protocol standard --csv \
  "$work/rec/cof_000.ppm.qtree" --gt "$work/rechumans"/h*.bsi
time_case "recommended, $reclevels levels, standard" --protocol standard --csv "$work/rec/cof_000.ppm.sil" \
  --gt "$work/rechumans"/h*.bsi
verdict=$(echo "$last_median <= 0.5" | bc -l)
printf 'recommended run, standard protocol: %.3f s (%s 0.5 s)\n' "$last_median" \
  "$([ "$verdict" -eq 1 ] && echo "at most" || echo "NOT at most")"
"$eval_program" --protocol standard "$work/rec/cof_000.ppm.sil" --gt "$work/rechumans"/h*.bsi | grep '^best'
