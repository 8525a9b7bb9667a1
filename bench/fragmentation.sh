#!/usr/bin/env bash
# Times quarrow-eval fragmentation, the best cut with every number of regions
# up to K, on a large tree: the 2000 x 2000 benchmark photograph
# (bench/photo_mosaic.py) built with the default settings, against two
# human-like segmentations (two coarse levels of the same run, 1000 and 300
# regions or the nearest). For each K it prints the median wall time of RUNS
# runs and the peak memory, beside the region count of level 1 that bounds
# the work (time: about level 1's regions times K merges at the most;
# memory: the run's hierarchy and tables, plus 8 bytes per region of level 1,
# whatever K).
#
#   bash bench/fragmentation.sh
#
# Settings, from the environment:
#   BUILD_DIR=build        a release build holding quarrow, quarrow-eval and quarrow-view
#   RUNS=3                 timed runs per K; the median is reported
#   KS="300 1000 10000"    the values of --max-regions
#   IMAGE=                 another image instead of the photograph
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-3}
KS=${KS:-300 1000 10000}
build=$root/$BUILD_DIR

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
image=${IMAGE:-}
if [ -z "$image" ]; then
  image=$work/photo.ppm
  /usr/bin/python3 "$root/bench/photo_mosaic.py" "$image"
fi
(cd "$work" && "$build/quarrow" --quiet --outputs=tree "$image" run_%02d.ppm > /dev/null)
tree=$work/run_00.ppm.qtree

# The levels nearest 1000 and 300 regions, from the level numbers of the
# text table (against the top level, as good as any ground truth for that).
"$build/quarrow-view" levels --levels=top --outputs=bsi "$tree" "$work/top_%02d.ppm" > /dev/null
"$build/quarrow-eval" fragmentation --max-regions 3000 "$tree" --gt "$work"/top_*.ppm.bsi > "$work/levels.txt"
nearest() {
  awk -v want="$1" '$4 == "level" { d = $1 - want; if (d < 0) d = -d; if (best == "" || d < best) { best = d; level = $5 } }
    END { print level }' "$work/levels.txt"
}
human1=$(nearest 1000)
human2=$(nearest 300)
"$build/quarrow-view" levels --levels="$human1,$human2" --outputs=bsi "$tree" "$work/human_%02d.ppm" > /dev/null
humans=("$work"/human_*.ppm.bsi)
leaves=$("$build/quarrow-eval" fragmentation --max-regions 1 "$tree" --gt "${humans[@]}" | head -1)
echo "$leaves; humans: levels $human1 and $human2"

for k in $KS; do
  times=()
  peak=0
  for ((i = 1; i <= RUNS; i++)); do
    /usr/bin/time -f '%e %M' -o "$work/time" "$build/quarrow-eval" fragmentation --csv --max-regions "$k" "$tree" \
      --gt "${humans[@]}" > "$work/curve.csv"
    read -r seconds kilobytes < "$work/time"
    times+=("$seconds")
    [ "$kilobytes" -gt "$peak" ] && peak=$kilobytes
  done
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  best=$(tail -n +2 "$work/curve.csv" | awk -F, '$2 != "" && $2 > b { b = $2; k = $1 } END { print k " regions, " b }')
  printf 'K = %-6s median %6.2f s over %d runs, peak %5d MB; best cut %s\n' "$k" "$median" "$RUNS" $((peak / 1024)) "$best"
done
