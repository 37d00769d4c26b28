#!/usr/bin/env bash
# Usage: host_under_wine.sh WINDOWS_BIN LINUX_QIVOHOST WINE_ROOT WORK_DIR
# qivohost.exe under Wine on what only the system itself does:
# - a descriptor's frame count written back (the file replaced as a whole by MoveFileExW) gives
#   the very bytes the Linux build writes for the same descriptor; a read-only descriptor is
#   left alone and its clip still opens;
# - tubexfer.exe serving a clip's sound through a real named pipe, \\.\pipe\NAME, gives the
#   same samples as the file itself;
# - names beyond the ANSI code page (a folder and files in Japanese): probed, exported bare and
#   through the probed descriptor, its log and its keyframe index beside it.
set -euo pipefail
win_bin=$1 linux_host=$2 wine_root=$3 work=$4
tests=$(cd "$(dirname "$0")/.." && pwd)
wine="$tests/../scripts/windows/wine.sh"
windows_path() { local p=$1; echo "Z:${p//\//\\}"; }
qivohost_exe() { "$wine" "$wine_root" "$win_bin/qivohost.exe" "$@" </dev/null; }
failed=0
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}

media=$work/media
bash "$tests/pipeline/fixtures/make_decoding_media.sh" "$media/decoding"
bash "$tests/host/fixtures/make_host_media.sh" "$media/host"
rm -rf "$work/writeback" "$work/pipe" "$work/names"
mkdir -p "$work/writeback/linux" "$work/writeback/windows" "$work/writeback/readonly" "$work/pipe"

# CRLF line ends, a comment, a section of the user's own and a name beyond ASCII: all kept.
descriptor=$'; made by hand \xc3\xa9t\xc3\xa9\r\n[Video]\r\nfilename=h264.264\r\ncodec=h264\r\nframe_rate=25\r\n\r\n[Notes]\r\ntake=3\r\n'
for side in linux windows readonly; do
  cp "$media/decoding/h264.264" "$work/writeback/$side/"
  printf '%s' "$descriptor" >"$work/writeback/$side/clip.qivo"
done
"$linux_host" info "$work/writeback/linux/clip.qivo" >/dev/null
qivohost_exe info "$(windows_path "$work/writeback/windows/clip.qivo")" >/dev/null
check "the count is stored" grep -q $'^num_frames=36\r$' "$work/writeback/windows/clip.qivo"
check "the write-back equals Linux's byte for byte" cmp "$work/writeback/linux/clip.qivo" "$work/writeback/windows/clip.qivo"
check "no temporary file is left beside it" test "$(ls "$work/writeback/windows" | wc -l)" -eq 2
chmod a-w "$work/writeback/readonly/clip.qivo"
qivohost_exe info "$(windows_path "$work/writeback/readonly/clip.qivo")" >"$work/writeback/readonly.out"
check "a read-only descriptor's clip opens" grep -q "36 frames" "$work/writeback/readonly.out"
check "a read-only descriptor is left alone" cmp <(printf '%s' "$descriptor") "$work/writeback/readonly/clip.qivo"

# The sound of a clip through a named pipe that tubexfer.exe serves, against the file itself.
dir=$work/pipe
head -c $((64 * 48 * 3 / 2 * 12)) /dev/zero >"$dir/video.yuv"
pipe="\\\\.\\pipe\\qivo-wine-$$"
keys=$'sample_rate=48000\nnum_channels=2\nbit_depth=16\n'
printf '[Video]\nfilename=video.yuv\nwidth=64\nheight=48\nframe_rate=25\n[Audio]\nfilename=%s\n%s' \
  "$(windows_path "$media/host/pcm16le.raw")" "$keys" >"$dir/file.qivo"
printf '[Video]\nfilename=video.yuv\nwidth=64\nheight=48\nframe_rate=25\n[Audio]\nfilename=%s\n%s' \
  "$pipe" "$keys" >"$dir/pipe.qivo"
qivohost_exe export "$(windows_path "$dir/file.qivo")" -o "$(windows_path "$dir/file.y4m")" \
  --audio "$(windows_path "$dir/file.wav")" >/dev/null
"$wine" "$wine_root" "$win_bin/tubexfer.exe" "$(windows_path "$media/host/pcm16le.raw")" "$pipe" \
  </dev/null >"$dir/tubexfer.out" 2>&1 &
server=$!
qivohost_exe export "$(windows_path "$dir/pipe.qivo")" -o "$(windows_path "$dir/pipe.y4m")" \
  --audio "$(windows_path "$dir/pipe.wav")" >"$dir/pipe.out" 2>&1 || cat "$dir/pipe.out"
wait "$server" || { echo "tubexfer.exe:"; cat "$dir/tubexfer.out"; }
check "tubexfer.exe served the file through $pipe" grep -q "pipe" "$dir/tubexfer.out"
check "the samples through the pipe equal the file's" cmp "$dir/file.wav" "$dir/pipe.wav"
# Names the ANSI code page cannot hold.
dir=$work/names/映像
mkdir -p "$dir"
cp "$media/host/h264_188.ts" "$dir/クリップ.ts"
qivohost_exe probe "$(windows_path "$dir/クリップ.ts")" -o "$(windows_path "$dir/探査.qivo")" >/dev/null 2>&1
has_line() { tr -d '\r' <"$1" | grep -qxF "$2"; }
check "probe writes a descriptor naming the media as it is" has_line "$dir/探査.qivo" "filename=クリップ.ts"
sed -i $'s/^\\[Video\\]\r\\?$/[Video]\\nlog_file=ログ.txt\\nseek=keyframe/; /^num_frames=/d; /^counted_size=/d' "$dir/探査.qivo"
qivohost_exe export "$(windows_path "$dir/探査.qivo")" -o "$(windows_path "$dir/出力.y4m")" >/dev/null 2>&1 ||
  echo "export of 探査.qivo failed"
qivohost_exe export "$(windows_path "$dir/クリップ.ts")" -o "$(windows_path "$dir/bare.y4m")" >/dev/null 2>&1 ||
  echo "export of the bare クリップ.ts failed"
check "the probed descriptor exports what the bare media does" cmp "$dir/出力.y4m" "$dir/bare.y4m"
check "the clip's log is written under its name" test -s "$dir/ログ.txt"
check "the keyframe index is kept beside the descriptor" test -s "$dir/探査.qivo.idx"
exit $failed
