#!/usr/bin/env bash
# Runs two quarrow binaries on every bundled sample image with each reduction,
# several step-command strings and options, and compares everything they write: the
# exit status, standard output (times masked) and every file, byte for byte.
# Used to show that an optimisation changes nothing.
#
# Usage: bench/compare_outputs.sh REFERENCE_BINARY CANDIDATE_BINARY [quick]
#   quick: only the small samples.
set -u
ref=$(readlink -f "$1"); new=$(readlink -f "$2"); mode=${3:-all}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=bench/compare_images.sh
. "$root/bench/compare_images.sh"
argsets=("" "-m" "-d" "50 -s b" "-s r0.3bcr0.5" "1000 -m -d -s c" "-s" "-s c" "-m -s r0.2b" "20 -d -s bcr0.1")
# Options before the input file: the minimum size, the merge fraction, the
# smoothing, and runs that write part of the files.
optionsets=("--min-size=20" "--merge-fraction=0.3" "--sigma=0.8 --min-size=100 --merge-fraction=0.1"
            "--levels=1,3,top --outputs=bsi" "--outputs=images -m")

run() {  # binary dir options image args...
  local bin=$1 dir=$2 options=$3 img=$4; shift 4
  mkdir -p "$dir"
  ext=${img##*.}
  # shellcheck disable=SC2086
  (cd "$dir" && "$bin" $options "$root/samples/$img" "out_%03d.$ext" "$@" > stdout.txt 2> /dev/null; echo $? > status.txt)
  sed -i -E '/^ (Level|Total time:)/ s/[0-9][0-9.e+-]*s/<t>s/g' "$dir/stdout.txt"
}

compare() {  # options image args...
  total=$((total + 1))
  run "$ref" "$work/ref" "$@"
  run "$new" "$work/new" "$@"
  if ! diff -r -q "$work/ref" "$work/new" > /dev/null; then
    failed=$((failed + 1))
    echo "DIFF  $2 [$1 ${*:3}]: $(diff -r -q "$work/ref" "$work/new" | head -1)"
  fi
  rm -rf "$work/ref" "$work/new"
}

failed=0; total=0
for img in "${images[@]}"; do
  for args in "${argsets[@]}"; do
    # shellcheck disable=SC2086
    compare "" "$img" $args
  done
  for options in "${optionsets[@]}"; do
    compare "$options" "$img"
  done
done
echo "$((total - failed)) of $total runs identical"
[ "$failed" -eq 0 ]
