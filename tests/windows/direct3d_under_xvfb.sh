#!/usr/bin/env bash
# Usage: direct3d_under_xvfb.sh WINDOWS_BIN WINE_ROOT WORK_DIR d3d9|d3d11
# qivohost.exe under Wine with video memory in the system's Direct3D, on an X server of its own
# (Xvfb; Wine's Direct3D draws through X even when nothing is shown):
# - d3d9: each clip exported with memory=d3d9 gives the very bytes of its export in system
#   memory. Prints a table, one line per clip.
# - d3d11: the device, its NV12 textures and their CPU-readable copies are made and mapped, but
#   Wine's Direct3D 11 cannot copy an NV12 texture (its blitter refuses formats whose chroma
#   plane has half the height, and leaves the copy's bytes wrong): the clip must not open, and
#   its log must say why, rather than deliver wrong pictures.
set -euo pipefail
win_bin=$1 wine_root=$2/xvfb work=$3 memory=$4
tests=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${QIVO_UNDER_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null && command -v xauth >/dev/null || {
    echo "xvfb-run and xauth are needed: Direct3D under Wine needs an X display" \
         "(scripts/windows/prepare.sh installs xvfb and xauth)" >&2
    exit 1
  }
  # Xvfb's default screen has 8 bits a pixel, which Wine's Direct3D cannot draw on.
  QIVO_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

# A prefix of its own: the build's other Wine programs run without a display, and a prefix's
# desktop keeps the display its first program found.
mkdir -p "$wine_root/prefix" "$wine_root/home" "$wine_root/cache"
export WINEPREFIX=$wine_root/prefix HOME=$wine_root/home XDG_CACHE_HOME=$wine_root/cache
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d LANG=C.UTF-8 LC_ALL=C.UTF-8
wine_server=/usr/lib/wine/wineserver
stop_wine() { "$wine_server" -k </dev/null >/dev/null 2>&1 || true; }
trap stop_wine EXIT
# Started first with nothing of ours open, Wine's service processes do not hold ctest's pipes.
"$wine_server" -p </dev/null >/dev/null 2>&1
/usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1
qivohost_exe() { /usr/lib/wine/wine64 "$win_bin/qivohost.exe" "$@" </dev/null; }
windows_path() { local p=$1; echo "Z:${p//\//\\}"; }

media=$work/media
bash "$tests/pipeline/fixtures/make_decoding_media.sh" "$media/decoding"
bash "$tests/host/fixtures/make_host_media.sh" "$media/host"

# export_clip MEMORY NAME MEDIA CODEC KEY: the clip in a folder of its own (the first open writes
# the frame count back), its descriptor naming the media, the codec, one more key (or -), the
# memory and the log file, exported to NAME.y4m there.
export_clip() {
  local memory=$1 name=$2 media=$3 codec=$4 key=$5
  local dir=$work/$memory/$name
  rm -rf "$dir"
  mkdir -p "$dir"
  ln -s "$media" "$dir/"
  {
    printf '[Video]\nfilename=%s\ncodec=%s\nlog_file=clip.log\n' "$(basename "$media")" "$codec"
    [ "$key" = - ] || echo "$key"
    [ "$memory" = system ] || echo "memory=$memory"
  } >"$dir/clip.qivo"
  qivohost_exe export "$(windows_path "$dir/clip.qivo")" -o "$(windows_path "$dir/$name.y4m")" \
    >"$dir/out.txt" 2>"$dir/err.txt"
}

# NAME MEDIA CODEC KEY
clips=(
  "h264-es $media/decoding/h264.264 h264 frame_rate=25"
  "jpeg-es $media/decoding/jpeg.mjpeg jpeg frame_rate=25"
  "mpeg2-es $media/decoding/mpeg2.m2v mpeg2 -"
  "ts-188 $media/host/h264_188.ts h264 container=TS"
  "vc1-es $tests/data/samples/vc1_ap_720p_from_wmv.vc1 vc1 frame_rate=25"
)

failed=0
case $memory in
d3d9)
  printf '%-10s %-10s %s\n' clip bytes result
  for clip in "${clips[@]}"; do
    read -r name _ <<<"$clip"
    export_clip system $clip || true
    export_clip d3d9 $clip || true
    system=$work/system/$name/$name.y4m direct3d=$work/d3d9/$name/$name.y4m
    result=same
    if [ ! -s "$system" ]; then
      result="NO SYSTEM-MEMORY EXPORT"
    elif ! grep -q $'^Memory type\t*D3D9' "$work/d3d9/$name/clip.log"; then
      result="NOT IN DIRECT3D 9 MEMORY"
    elif ! cmp -s "$system" "$direct3d"; then
      result=DIFFERENT
      cat "$work/d3d9/$name/err.txt" "$work/d3d9/$name/clip.log" >&2 2>/dev/null || true
    fi
    [ "$result" = same ] || failed=1
    printf '%-10s %-10s %s\n' "$name" "$(stat -c %s "$system" 2>/dev/null || echo 0)" "$result"
  done
  ;;
d3d11)
  read -r name _ <<<"${clips[0]}"
  status=0
  export_clip d3d11 ${clips[0]} || status=$?
  dir=$work/d3d11/$name
  echo "qivohost.exe export with memory=d3d11: exit status $status; the clip's log:"
  cat "$dir/clip.log" 2>/dev/null || true
  check() {  # check WHAT COMMAND...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
  }
  check "the clip does not open" test "$status" -ne 0
  check "no picture is delivered" test ! -s "$dir/$name.y4m"
  check "its log says Direct3D 11 cannot copy NV12 textures here" \
    grep -q "ERROR: This Direct3D 11 does not copy NV12 textures faithfully" "$dir/clip.log"
  # The whole line: the log's lines end in CR LF here.
  log_line() { tr -d '\r' <"$dir/clip.log" | grep -qxF "$1"; }
  check "and then that Direct3D could not be set up" log_line "ERROR: D3D initialization failed."
  ;;
*)
  echo "unknown memory kind: $memory" >&2
  exit 1
  ;;
esac
exit $failed
