#!/usr/bin/env bash
# Usage: export_matches_linux.sh WINDOWS_BIN LINUX_QIVOHOST WINE_ROOT WORK_DIR
# Every kind of clip the importer reads, exported by the Windows build's qivohost.exe under Wine
# and by the Linux build's qivohost, must give the same pictures and samples, byte for byte.
# Both read the same descriptor, which names its media relative to itself. Prints a table, one
# line per clip kind; fails when any line is not "same".
set -euo pipefail
win_bin=$1 linux_host=$2 wine_root=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
tests=$(cd "$here/.." && pwd)
wine="$tests/../scripts/windows/wine.sh"

[ -x "$linux_host" ] || { echo "no Linux qivohost at $linux_host (build the Linux side first)" >&2; exit 1; }
media=$work/media
bash "$tests/pipeline/fixtures/make_decoding_media.sh" "$media/decoding"
bash "$tests/host/fixtures/make_host_media.sh" "$media/host"

# The Windows name of a file of this machine (Wine's drive Z: is the root).
windows_path() { local p=$1; echo "Z:${p//\//\\}"; }

# clip NAME MEDIA... then the descriptor's text on stdin: the media are linked into the clip's
# folder, where the descriptor names them by their bare names. A file "args" of the folder holds
# export options for both.
clip() {
  local name=$1 dir=$work/clips/$1
  shift
  rm -rf "$dir"
  mkdir -p "$dir"
  for m in "$@"; do ln -s "$m" "$dir/"; done
  cat >"$dir/clip.qivo"
}

# 12 pictures of 64x48 that differ in every byte, for the sound clips' video.
raw_video() { head -c $((64 * 48 * 3 / 2 * 12)) /dev/urandom >"$1"; }

rm -rf "$work/clips"
clip h264-es "$media/decoding/h264.264" <<<$'[Video]\nfilename=h264.264\ncodec=h264\nframe_rate=25\n'
clip mpeg2-es "$media/decoding/mpeg2.m2v" <<<$'[Video]\nfilename=mpeg2.m2v\ncodec=mpeg2\n'
clip vc1-es "$tests/data/samples/vc1_ap_720p_from_wmv.vc1" <<<$'[Video]\nfilename=vc1_ap_720p_from_wmv.vc1\ncodec=vc1\nframe_rate=25\n'
clip jpeg-es "$media/decoding/jpeg.mjpeg" <<<$'[Video]\nfilename=jpeg.mjpeg\ncodec=jpeg\nframe_rate=25\n'
clip ts-188 "$media/host/h264_188.ts" <<<$'[Video]\nfilename=h264_188.ts\ncodec=h264\ncontainer=TS\n'
clip ts-192 "$media/host/mpeg2_192.m2ts" <<<$'[Video]\nfilename=mpeg2_192.m2ts\ncodec=mpeg2\ncontainer=TS\n'
# The two views of a stereo clip are the clip's two streams.
mvc=$'[Video]\nfilename=MVCDS-4.264\ncodec=mvc\nframe_rate=25\n'
clip mvc-base-view "$tests/data/samples/MVCDS-4.264" <<<"$mvc"
clip mvc-second-view "$tests/data/samples/MVCDS-4.264" <<<"$mvc"
echo "--stream 1" >"$work/clips/mvc-second-view/args"
clip raw-yv12 "$media/host/yv12_720x576.yuv" <<<$'[Video]\nfilename=yv12_720x576.yuv\nwidth=720\nheight=576\nframe_rate=25\n'
clip raw-pcm "$media/host/pcm16le.raw" <<<$'[Video]\nfilename=video.yuv\nwidth=64\nheight=48\nframe_rate=25\n[Audio]\nfilename=pcm16le.raw\nsample_rate=48000\nnum_channels=2\nbit_depth=16\n'
raw_video "$work/clips/raw-pcm/video.yuv"
clip lpcm-ts "$media/host/lpcm.m2ts" <<<$'[Video]\nfilename=video.yuv\nwidth=64\nheight=48\nframe_rate=25\n[Audio]\nfilename=lpcm.m2ts\ncontainer=TS\n'
raw_video "$work/clips/lpcm-ts/video.yuv"

failed=0
printf '%-16s %-10s %-10s %s\n' "clip" "pictures" "samples" "result"
for dir in "$work"/clips/*; do
  name=$(basename "$dir")
  audio=()
  grep -q '^\[Audio\]' "$dir/clip.qivo" && audio=(--audio)
  linux_args=(export "$dir/clip.qivo" -o "$dir/linux.y4m")
  windows_args=(export "$(windows_path "$dir/clip.qivo")" -o "$(windows_path "$dir/windows.y4m")")
  if [ -f "$dir/args" ]; then
    read -r -a extra <"$dir/args"
    linux_args+=("${extra[@]}")
    windows_args+=("${extra[@]}")
  fi
  if ((${#audio[@]})); then
    linux_args+=(--audio "$dir/linux.wav")
    windows_args+=(--audio "$(windows_path "$dir/windows.wav")")
  fi
  "$linux_host" "${linux_args[@]}" >"$dir/linux.out" 2>"$dir/linux.err" || { echo "$name: Linux export failed:" >&2; cat "$dir/linux.err" >&2; }
  "$wine" "$wine_root" "$win_bin/qivohost.exe" "${windows_args[@]}" </dev/null >"$dir/windows.out" 2>"$dir/windows.err" ||
    { echo "$name: Windows export failed:" >&2; cat "$dir/windows.err" >&2; }
  same() { [ -s "$dir/linux.$1" ] && cmp -s "$dir/linux.$1" "$dir/windows.$1"; }
  pictures=$(stat -c %s "$dir/linux.y4m" 2>/dev/null || echo 0)
  samples=-
  [ -f "$dir/linux.wav" ] && samples=$(stat -c %s "$dir/linux.wav")
  result=same
  same y4m || result=DIFFERENT
  if ((${#audio[@]})); then same wav || result=DIFFERENT; fi
  [ "$result" = same ] || failed=1
  printf '%-16s %-10s %-10s %s\n' "$name" "$pictures" "$samples" "$result"
done
exit $failed
