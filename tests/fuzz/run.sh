#!/usr/bin/env bash
# Builds the fuzzing programs with clang and runs each for the given time, one after another,
# from a seed corpus made from the test fixtures. A program's corpus grows in the build tree
# and is kept between runs; what a program finds lands beside it as crash-*, leak-*, timeout-*
# or oom-*. The exit status is non-zero when any program found something.
#
# Usage: tests/fuzz/run.sh SECONDS [PROGRAM...]     (all programs when none is named)
# Environment: QIVO_FUZZ_BUILD (build folder, default build-fuzz), QIVO_FUZZ_SKIP_BUILD=1 to run
# what is built, QIVO_FUZZ_NICE (default 0) to run at a lower priority.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:?usage: run.sh SECONDS [PROGRAM...]}
shift
all=(fuzz_ts_demux fuzz_bitstream_reader fuzz_decode_header fuzz_decode_loop fuzz_descriptor
     fuzz_lpcm_source fuzz_compressed_audio fuzz_avi1_polarity fuzz_avi)
programs=("$@")
((${#programs[@]})) || programs=("${all[@]}")
build=${QIVO_FUZZ_BUILD:-$root/build-fuzz}

if [ "${QIVO_FUZZ_SKIP_BUILD:-0}" != 1 ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$(nproc)" --target "${programs[@]}"
fi
bash "$root/tests/fuzz/make_corpus.sh" "$build/fuzz-seeds"

# The sanitizers' own settings: a finding stops the program and leaves its input behind.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Each input is a file; in memory where there is room for it.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
found=0
for program in "${programs[@]}"; do
  work="$build/fuzz-work/$program"
  mkdir -p "$work/corpus"
  echo "== $program: ${seconds} s"
  # -timeout: one input taking this long is a hang; -rss_limit_mb: runaway memory is a finding.
  if ! nice -n "${QIVO_FUZZ_NICE:-0}" "$build/bin/$program" -max_total_time="$seconds" -timeout=20 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" \
      "$build/fuzz-seeds/$program" >"$work/log.txt" 2>&1; then
    found=1
    echo "$program: FOUND something; see $work/log.txt and $work/"
  fi
  # The last status line and the final figures.
  grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE|INITED)' "$work/log.txt" | tail -n 1 || true
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$work/log.txt" || true
done
exit $found
