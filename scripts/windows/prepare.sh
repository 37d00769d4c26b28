#!/usr/bin/env bash
# Usage: scripts/windows/prepare.sh [DEPS_FOLDER]     (default: build-win-deps/)
# What the Windows build needs: Debian's mingw-w64 and Wine (installed when missing, as root),
# and GoogleTest cross-built from Debian's own sources into DEPS_FOLDER/googletest, which is
# reused when it is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
deps=${1:-$root/build-win-deps}

packages=(cmake make g++-mingw-w64-x86-64 wine64 wine xvfb xauth libgtest-dev)
bash "$root/scripts/install_packages.sh" prepare "${packages[@]}"

gtest=$deps/googletest
if [ -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "prepare: GoogleTest for Windows in $gtest"
  exit 0
fi
echo "prepare: cross-building GoogleTest from /usr/src/googletest into $gtest"
rm -rf "$deps/googletest-build"
cmake -S /usr/src/googletest -B "$deps/googletest-build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw64.cmake" -DQIVO_WINDOWS_DEPS="$deps" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest" \
  -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF >/dev/null
cmake --build "$deps/googletest-build" -j2 >/dev/null
cmake --install "$deps/googletest-build" >/dev/null
rm -rf "$deps/googletest-build"
echo "prepare: GoogleTest for Windows in $gtest"
