#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: plain, and under
# AddressSanitizer + UndefinedBehaviorSanitizer; then runs each fuzzing program for a short
# while (QIVO_FUZZ_SECONDS, default 20; 0 skips them); then builds the Windows programs with
# mingw-w64 and runs their tests under Wine against the plain build (QIVO_WINDOWS=0 skips that).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

run() {
  local flavour=$1 dir=$2
  echo "== $flavour build"
  bash "$root/scripts/build.sh" "$flavour"
  echo "== $flavour tests"
  ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 600
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
run plain "$root/build"
run sanitize "$root/build-sanitize"
fuzz_seconds=${QIVO_FUZZ_SECONDS:-20}
if [ "$fuzz_seconds" != 0 ]; then
  echo "== fuzzing, ${fuzz_seconds} s each"
  bash "$root/tests/fuzz/run.sh" "$fuzz_seconds"
fi
if [ "${QIVO_WINDOWS:-1}" != 0 ]; then
  echo "== Windows build and tests under Wine"
  QIVO_LINUX_BUILD="$root/build" bash "$root/scripts/windows/test.sh" -j"$(nproc)"
fi
