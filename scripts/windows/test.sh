#!/usr/bin/env bash
# Usage: scripts/windows/test.sh [ctest arguments...]
# Builds the Windows programs in build-win/ with mingw-w64 and runs their tests under Wine.
# Their exports are compared with the Linux build's in QIVO_LINUX_BUILD (build/ by default),
# whose host program, plug-in and runtime are built here when missing or out of date.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-win
wine_root=$build/wine
linux=${QIVO_LINUX_BUILD:-$root/build}

bash "$root/scripts/windows/prepare.sh" "$root/build-win-deps"
[ -f "$linux/CMakeCache.txt" ] || cmake -S "$root" -B "$linux" >/dev/null
cmake --build "$linux" -j2 --target qivohost QIVOImport mfxsw
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw64.cmake" \
  -DQIVO_WINDOWS_DEPS="$root/build-win-deps" -DQIVO_LINUX_HOST="$linux/bin/qivohost" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2

# Wine's server and its service processes start with the first program and would inherit the
# pipes ctest reads its tests' output from (each test then waits for them to go, or for ever).
# Started here first, with nothing of ours open, they stay out of the tests' way.
export WINEPREFIX=$wine_root/prefix
wine_server=/usr/lib/wine/wineserver
stop_wine() { WINEPREFIX=$wine_root/prefix "$wine_server" -k </dev/null >/dev/null 2>&1 || true; }
trap stop_wine EXIT
stop_wine
# The server starts in the prefix's folder, which a new build folder does not have yet.
mkdir -p "$WINEPREFIX"
"$wine_server" -p </dev/null >/dev/null 2>&1
"$root/scripts/windows/wine.sh" "$wine_root" wineboot </dev/null >/dev/null 2>&1

ctest --test-dir "$build" --output-on-failure --timeout 300 "$@"
