#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour
# sanitizers) in build-fuzz/ and runs each of them for a bounded time.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS: how long each target runs (default 60). The targets run side by
# side, so the whole run takes about SECONDS plus the build.
# TARGET: image_loader, png_loader, jpeg_loader, bsi_reader, seg_reader,
# hierarchy_reader, command_line, score_table (default: all).
#
# Each target starts from its seeds in fuzz/corpus/TARGET and keeps what it
# learns in build-fuzz/corpus/TARGET, so a second run goes on from there. An
# input that makes a target fail is written to build-fuzz/findings/TARGET/;
# see fuzz/README.md for turning it into a regression test. Exit status 1 when
# any target found something. A single allocation above 512 MB counts as a
# finding: no input of a few kilobytes has a reason to ask for that much.
# FUZZ_ARGS adds libFuzzer options, e.g. FUZZ_ARGS=-detect_leaks=0 to look
# past a known leak.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
all_targets=(image_loader png_loader jpeg_loader bsi_reader seg_reader hierarchy_reader command_line score_table)

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2
  exit 2
fi
for t in "${targets[@]}"; do
  if [[ ! " ${all_targets[*]} " =~ " $t " ]]; then
    echo "unknown target $t (known: ${all_targets[*]})" >&2
    exit 2
  fi
done

# clang and libFuzzer's runtime are needed only here, not for the normal build.
"$root/scripts/install-deps.sh" clang libclang-rt-14-dev

build="$root/build-fuzz"
cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DQUARROW_FUZZ=ON > /dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

# The targets write every input to a file; in memory when /dev/shm is there.
scratch_parent=/dev/shm
[ -d "$scratch_parent" ] && [ -w "$scratch_parent" ] || scratch_parent=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$scratch_parent/quarrow-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

pids=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings" "$scratch/$t"
  cp -n "$root/fuzz/corpus/$t/"* "$corpus/"
  if [ "$t" = image_loader ]; then
    # The small bundled samples are real images to start from.
    find "$root/samples" -name '*.p[gp]m' -size -10k -exec cp -n {} "$corpus/" \;
  fi
  (cd "$scratch/$t" &&
    QUARROW_FUZZ_TMPDIR="$scratch/$t" "$build/fuzz_$t" "$corpus" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
      -dict="$root/fuzz/dict/$t.dict" -artifact_prefix="$findings/" \
      -print_final_stats=1 ${FUZZ_ARGS:-} > "$build/fuzz_$t.log" 2>&1) &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  log="$build/fuzz_$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  corpus_size=$(find "$build/corpus/$t" -type f | wc -l)
  found=$(find "$build/findings/$t" -type f | wc -l)
  echo "$t: ${runs:-?} inputs run in ${seconds}s, corpus $corpus_size inputs, findings $found, status $status (log: build-fuzz/fuzz_$t.log)"
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    failed=1
    find "$build/findings/$t" -type f | sed 's/^/  found: /'
    grep -m 3 -E 'ERROR|runtime error|Fuzz check failed|Assertion failed' "$log" | sed 's/^/  /' || true
  fi
done
exit "$failed"
