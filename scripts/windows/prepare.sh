#!/usr/bin/env bash
# Usage: scripts/windows/prepare.sh [DEPS_FOLDER]     (default: build-win-deps/)
# What the Windows build needs: Debian's mingw-w64 and Wine (installed when missing, as root),
# and GoogleTest cross-built from Debian's own sources into DEPS_FOLDER/googletest, which is
# reused when it is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
deps=${1:-$root/build-win-deps}

packages=(cmake make g++-mingw-w64-x86-64 wine64 wine xvfb xauth libgtest-dev)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "prepare: missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  echo "prepare: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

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
