#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, when missing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libmfx-dev libavcodec-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  ffmpeg
  melt libmlt-dev libmlt++-dev
  clang libclang-rt-14-dev
  strace
  dpkg-dev file
)

bash "$(dirname "$0")/install_packages.sh" setup "${packages[@]}"
