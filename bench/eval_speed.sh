#!/usr/bin/env bash
# Times quarrow-eval with the standard protocol on a dataset-sized case: the
# 47 levels of a default run on samples/coffee_481x321.ppm against five
# synthetic human segmentations of that image.
#
#   bash bench/eval_speed.sh
#
# The humans are made here, not shipped: coarse levels (16 to 72 regions) of
# the default run and of two runs with random edge rejection (other
# hierarchies, so their boundaries lie near the level's but not on them), and
# a partition of the image into 25 cells around fixed points (nearest point,
# straight borders that follow nothing in the image). Prints the wall time of
# each run and the median, and whether it is under 2 seconds.
#
# Settings, from the environment:
#   BUILD_DIR=build   a release build holding quarrow and quarrow-eval
#   RUNS=5            timed runs; the median is reported
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-5}
quarrow=$root/$BUILD_DIR/quarrow
eval_program=$root/$BUILD_DIR/quarrow-eval
sample=$root/samples/coffee_481x321.ppm

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/alt1" "$work/alt2" "$work/humans"
(cd "$work/run" && "$quarrow" "$sample" cof_%02d.ppm > /dev/null)
(cd "$work/alt1" && "$quarrow" "$sample" cof_%02d.ppm 300 -s r0.3bc > /dev/null)
(cd "$work/alt2" && "$quarrow" "$sample" cof_%02d.ppm 1500 -s r0.3bc > /dev/null)
levels=$(wc -l < "$work/run/cof_00.ppm.sil")
cp "$work/run/cof_38.ppm.bsi" "$work/humans/h1.bsi"
cp "$work/alt1/cof_39.ppm.bsi" "$work/humans/h2.bsi"
cp "$work/alt2/cof_36.ppm.bsi" "$work/humans/h3.bsi"
cp "$work/run/cof_40.ppm.bsi" "$work/humans/h4.bsi"
# numpy is Debian's python3-numpy, installed for the system's interpreter.
python=python3
python3 -c 'import numpy' 2> /dev/null || python=/usr/bin/python3
PYTHONPATH=$root/bindings/python "$python" - "$work/humans/h5.bsi" <<'PY'
import sys
import numpy as np
from quarrow import write_bsi
width, height = 481, 321
state = 12345
points = []
for _ in range(25):  # a fixed linear congruential sequence
    state = (state * 1103515245 + 12345) % 2**31
    x = state % width
    state = (state * 1103515245 + 12345) % 2**31
    points.append((x, state % height))
ys, xs = np.mgrid[0:height, 0:width]
distances = np.stack([(xs - x) ** 2 + (ys - y) ** 2 for x, y in points])
write_bsi(sys.argv[1], np.argmin(distances, axis=0).astype(np.int32))
PY

echo "quarrow-eval --protocol standard: $levels levels of 481 x 321 pixels against 5 human segmentations"
"$eval_program" --protocol standard "$work/run/cof_00.ppm.sil" --gt "$work/humans"/h*.bsi \
  > "$work/table.txt"
grep '^best' "$work/table.txt"
times=()
for ((i = 1; i <= RUNS; i++)); do
  start=$(date +%s.%N)
  "$eval_program" --protocol standard --csv "$work/run/cof_00.ppm.sil" --gt "$work/humans"/h*.bsi > /dev/null
  end=$(date +%s.%N)
  times+=("$(echo "$end - $start" | bc -l)")
  printf 'run %d: %.3f s\n' "$i" "${times[-1]}"
done
median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
verdict=$(echo "$median < 2" | bc -l)
printf 'median of %d runs: %.3f s (%s 2 s)\n' "$RUNS" "$median" "$([ "$verdict" -eq 1 ] && echo under || echo NOT under)"
