#!/usr/bin/env bash
# Shows that a hierarchy file gives back a run's level files byte for byte:
# runs quarrow on every bundled sample with each reduction, several
# step-command strings and the smoothing, minimum size and merge fraction,
# writing its level files and its hierarchy file (--outputs=images,bsi,tree);
# writes the level files of that hierarchy file again with
# `quarrow-view levels`, and compares every file and the list. Each run is
# made at 1 and 3 threads, whose hierarchy files must be the same bytes.
#
# Usage: bench/compare_tree.sh BUILD_DIR [quick]
#   BUILD_DIR holds quarrow and quarrow-view; quick: only the small samples.
set -u
build=$(readlink -f "$1"); mode=${2:-all}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=bench/compare_images.sh
. "$root/bench/compare_images.sh"
argsets=("" "-m" "-d" "50 -s b" "-s r0.3bcr0.5" "1000 -m -d -s c" "-m -s r0.2b" "20 -d -s bcr0.1"
         "--sigma=0.8 --min-size=100 --merge-fraction=0.1 :" "--min-size=20 : 100 -m")

failed=0; total=0
for img in "${images[@]}"; do
  ext=${img##*.}
  for args in "${argsets[@]}"; do
    # Leading options stand before the input file, the rest after the pattern.
    lead=""; rest=$args
    if [[ "$args" == *:* ]]; then lead=${args%%:*}; rest=${args#*:}; fi
    for threads in 1 3; do
      total=$((total + 1))
      run=$work/run$threads back=$work/back$threads
      mkdir -p "$run" "$back"
      # shellcheck disable=SC2086
      (cd "$run" && QUARROW_THREADS=$threads "$build/quarrow" --quiet --outputs=images,bsi,tree $lead \
         "$root/samples/$img" "out_%03d.$ext" $rest > /dev/null 2>&1)
      (cd "$back" && QUARROW_THREADS=$threads "$build/quarrow-view" levels "$run/out_000.$ext.qtree" \
         "out_%03d.$ext" 2> "$work/view.err")
      if ! mv "$run/out_000.$ext.qtree" "$work/tree$threads" 2> /dev/null || [ ! -s "$run/out_000.$ext.sil" ]; then
        failed=$((failed + 1))
        echo "FAIL  $img [$args] threads $threads: the run wrote no hierarchy file or no level"
      elif ! diff -r -q "$run" "$back" > /dev/null || [ -s "$work/view.err" ]; then
        failed=$((failed + 1))
        echo "DIFF  $img [$args] threads $threads: $(diff -r -q "$run" "$back" | head -1) $(head -1 "$work/view.err")"
      fi
      rm -rf "$run" "$back"
    done
    if ! cmp -s "$work/tree1" "$work/tree3"; then
      failed=$((failed + 1))
      echo "DIFF  $img [$args]: the hierarchy files of 1 and 3 threads differ"
    fi
  done
done
echo "$((total - failed)) of $total runs given back byte for byte"
[ "$failed" -eq 0 ]
