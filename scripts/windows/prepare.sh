#!/usr/bin/env bash
# Usage: scripts/windows/prepare.sh [DEPS_FOLDER]     (default: build-win-deps/)
# What the Windows build needs: Debian's mingw-w64 and Wine (installed when missing, as root),
# and, cross-built from Debian's own sources into DEPS_FOLDER, GoogleTest (from libgtest-dev),
# libavcodec/libavutil (the ffmpeg source package of the version the Linux build uses) and the
# Media SDK dispatcher (the onevpl source package). Each is built once and reused when present.
# Source packages are fetched by apt with a sources list of this script's own, so the machine's
# apt configuration is neither read for them nor changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
deps=${1:-$root/build-win-deps}
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)

packages=(cmake make g++-mingw-w64-x86-64 wine64 wine xvfb xauth nasm pkgconf libgtest-dev
          libmfx-dev libavcodec-dev nlohmann-json3-dev libgl1-mesa-dri libvulkan1 xz-utils)
bash "$root/scripts/install_packages.sh" prepare "${packages[@]}"

toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw64.cmake" -DQIVO_WINDOWS_DEPS="$deps")

prepare_googletest() {
  local gtest=$deps/googletest
  if [ -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
    echo "prepare: GoogleTest for Windows in $gtest"
    return
  fi
  echo "prepare: cross-building GoogleTest from /usr/src/googletest into $gtest"
  rm -rf "$deps/googletest-build"
  cmake -S /usr/src/googletest -B "$deps/googletest-build" "${toolchain[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest" \
    -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$deps/googletest-build" -j2 >/dev/null
  cmake --install "$deps/googletest-build" >/dev/null
  rm -rf "$deps/googletest-build"
  echo "prepare: GoogleTest for Windows in $gtest"
}

# apt with a state of our own: Debian's source indexes for the suites the machine uses.
apt_private() {
  local state=$deps/apt
  mkdir -p "$state/lists/partial"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  cat >"$state/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
  apt-get -o Dir::Etc::sourcelist="$state/sources.list" -o Dir::Etc::sourceparts=/nonexistent \
    -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache" \
    -o Debug::NoLocking=1 "$@"
}
apt_private_updated=no
apt_private_update() {
  if [ "$apt_private_updated" = no ]; then
    apt_private -qq update >/dev/null
    apt_private_updated=yes
  fi
}

# Fetches the upstream tarball of a source package by the address and checksum apt gives for
# it; only the upstream part is needed (Debian's packaging part may be missing from a mirror).
fetch_orig() {
  local package=$1 into=$2 line uri name hash
  apt_private_update
  line=$(apt_private --print-uris -qq source "$package" | grep "\.orig\.tar\." | head -n1)
  [ -n "$line" ] || { echo "prepare: apt names no upstream tarball for $package" >&2; exit 1; }
  read -r uri name _ hash <<<"$line"
  uri=${uri//\'/}
  mkdir -p "$into"
  if [ ! -f "$into/$name" ]; then
    /usr/lib/apt/apt-helper -o APT::Sandbox::User=root download-file "$uri" "$into/$name.part" "$hash" >/dev/null
    mv "$into/$name.part" "$into/$name"
  fi
  echo "$into/$name"
}

# The same upstream version as the Linux build's libavcodec, so both decode alike.
prepare_ffmpeg() {
  local prefix=$deps/ffmpeg version tarball src
  if [ -f "$prefix/lib/libavcodec.a" ] && [ -f "$prefix/lib/libavutil.a" ]; then
    echo "prepare: libavcodec for Windows in $prefix"
    return
  fi
  version=$(dpkg-query -W -f='${source:Version}' libavcodec-dev)
  echo "prepare: cross-building libavcodec $version from Debian's ffmpeg source into $prefix"
  tarball=$(fetch_orig "ffmpeg=$version" "$deps/sources")
  src=$deps/ffmpeg-build
  rm -rf "$src"
  mkdir -p "$src"
  tar -xf "$tarball" -C "$src" --strip-components=1
  # Static libraries: the plug-in and the runtime each carry the decoders they call, and
  # neither needs an FFmpeg DLL beside it.
  (cd "$src" && ./configure --prefix="$prefix" \
    --target-os=mingw32 --arch=x86_64 --cross-prefix=x86_64-w64-mingw32- \
    --cc=x86_64-w64-mingw32-gcc-posix --cxx=x86_64-w64-mingw32-g++-posix \
    --pkg-config=pkg-config --enable-static --disable-shared --enable-w32threads \
    --disable-everything --disable-programs --disable-doc --disable-network --disable-autodetect \
    --disable-avformat --disable-avdevice --disable-avfilter --disable-swscale --disable-swresample \
    --disable-postproc \
    --enable-decoder=h264,mpeg2video,vc1,mjpeg,pcm_bluray \
    --enable-decoder=ac3,eac3,mp1float,mp2float,mp3float,mp1,mp2,mp3,aac,aac_latm,dca,truehd,mlp \
    --enable-parser=h264,mpegvideo,vc1,mjpeg,ac3,mpegaudio,aac,aac_latm,dca,mlp \
    --enable-bsf=truehd_core,dca_core >"$deps/ffmpeg-configure.log" 2>&1) ||
    { echo "prepare: ffmpeg's configure failed, see $deps/ffmpeg-configure.log" >&2; exit 1; }
  make -C "$src" -j2 >/dev/null 2>"$deps/ffmpeg-build.log" ||
    { echo "prepare: building ffmpeg failed, see $deps/ffmpeg-build.log" >&2; exit 1; }
  make -C "$src" install >/dev/null
  rm -rf "$src"
  echo "prepare: libavcodec for Windows in $prefix"
}

# The dispatcher only (the runtimes are ours), as a static library linked into the plug-in.
# Its own copy of the SDK's C++ session class is of API 2.x, laid out otherwise than the 1.x
# one the plug-in uses; renamed, the two cannot be taken for one another at the link.
prepare_dispatcher() {
  local prefix=$deps/dispatcher tarball src
  if [ -f "$prefix/lib/libvpl.a" ]; then
    echo "prepare: Media SDK dispatcher for Windows in $prefix"
    return
  fi
  echo "prepare: cross-building the dispatcher from Debian's onevpl source into $prefix"
  tarball=$(fetch_orig onevpl "$deps/sources")
  src=$deps/dispatcher-src
  rm -rf "$src" "$deps/dispatcher-build"
  mkdir -p "$src"
  tar -xf "$tarball" -C "$src" --strip-components=1
  cmake -S "$src" -B "$deps/dispatcher-build" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_DISPATCHER_ONLY=ON -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_CXX_FLAGS="-DMFXVideoSession=VplDispatcherVideoSession" \
    -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TOOLS=OFF -DINSTALL_EXAMPLE_CODE=OFF \
    >"$deps/dispatcher-configure.log" 2>&1 ||
    { echo "prepare: the dispatcher's configure failed, see $deps/dispatcher-configure.log" >&2; exit 1; }
  cmake --build "$deps/dispatcher-build" -j2 >"$deps/dispatcher-build.log" 2>&1 ||
    { echo "prepare: building the dispatcher failed, see $deps/dispatcher-build.log" >&2; exit 1; }
  cmake --install "$deps/dispatcher-build" >/dev/null
  rm -rf "$src" "$deps/dispatcher-build"
  echo "prepare: Media SDK dispatcher for Windows in $prefix"
}

# The JSON library is headers only: Debian's, in a folder of their own, so that the Windows
# build does not search the Linux headers beside them.
prepare_json() {
  local include=$deps/nlohmann/include
  if [ ! -f "$include/nlohmann/json.hpp" ]; then
    mkdir -p "$include"
    cp -r /usr/include/nlohmann "$include/"
  fi
  echo "prepare: the JSON headers in $include"
}

prepare_googletest
prepare_json
prepare_ffmpeg
prepare_dispatcher
