#!/usr/bin/env bash
# The main job: installs what is missing, builds, and imports a clip descriptor through the
# importer plug-in with the host program: its information, then every frame as Y4M and its
# audio as 32-bit float WAV.
#
#   scripts/run.sh [clip.qivo]
#
# Without a descriptor it makes a sample clip in build/sample/: H.264 with LPCM audio in a
# transport stream of 192-byte packets, and a descriptor without "num_frames", so that the
# first open counts the pictures and stores the count.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" plain
bin="$root/build/bin"

descriptor=${1:-}
if [ -z "$descriptor" ]; then
  sample="$root/build/sample"
  mkdir -p "$sample"
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=640x360:rate=25" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 4 -map 0:v -map 1:a \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a pcm_bluray -ac 2 \
    -mpegts_m2ts_mode 1 -f mpegts "$sample/sample.m2ts"
  descriptor="$sample/sample.qivo"
  cat >"$descriptor" <<'INI'
; A sample clip: H.264 and LPCM audio in one transport stream. The first open counts the
; pictures and adds num_frames.
[Video]
filename=sample.m2ts
codec=h264
container=M2TS
cache=8
log_file=sample.log

[Audio]
filename=sample.m2ts
container=TS
INI
  echo "== sample descriptor $descriptor"
  cat "$descriptor"
fi

out="$root/build/export"
mkdir -p "$out"
name=$(basename "$descriptor" .qivo)
echo "== clip information"
"$bin/qivohost" info "$descriptor"
echo "== exporting to $out/$name.y4m and $out/$name.wav"
"$bin/qivohost" export "$descriptor" -o "$out/$name.y4m" --audio "$out/$name.wav"
echo "== descriptor after the import"
cat "$descriptor"
