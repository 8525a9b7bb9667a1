#!/usr/bin/env bash
# Runs two quarrow binaries on every bundled sample image with each reduction,
# several step-command strings and settings of the quality options, and
# compares everything they write: the exit status, standard output (times
# masked) and every file, byte for byte.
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
# Quarrow's own options before the input file, each run with the default
# arguments; the last two write part of the files.
optsets=("--sigma=0.8" "--min-size=50" "--merge-fraction=0.35 --min-size=20"
         "--sigma=0.8 --min-size=100 --merge-fraction=0.1" "--levels=1,3,top --outputs=bsi"
         "--outputs=images -m")

run() {  # binary dir image args...; the leading options in $leading
  local bin=$1 dir=$2 img=$3; shift 3
  mkdir -p "$dir"
  ext=${img##*.}
  # shellcheck disable=SC2086
  (cd "$dir" && "$bin" $leading "$root/samples/$img" "out_%03d.$ext" "$@" > stdout.txt 2> /dev/null
   echo $? > status.txt)
  sed -i -E '/^ (Level|Total time:)/ s/[0-9][0-9.e+-]*s/<t>s/g' "$dir/stdout.txt"
}

failed=0; total=0
for img in "${images[@]}"; do
  for case in "${argsets[@]/#/args:}" "${optsets[@]/#/opts:}"; do
    args=""; leading=""
    if [ "${case%%:*}" = args ]; then args=${case#args:}; else leading=${case#opts:}; fi
    total=$((total + 1))
    # shellcheck disable=SC2086
    run "$ref" "$work/ref" "$img" $args
    # shellcheck disable=SC2086
    run "$new" "$work/new" "$img" $args
    if ! diff -r -q "$work/ref" "$work/new" > /dev/null; then
      failed=$((failed + 1))
      echo "DIFF  $img [$leading$args]: $(diff -r -q "$work/ref" "$work/new" | head -1)"
    fi
    rm -rf "$work/ref" "$work/new"
  done
done
echo "$((total - failed)) of $total runs identical"
[ "$failed" -eq 0 ]
