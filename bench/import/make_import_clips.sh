#!/usr/bin/env bash
# Writes the import benchmark's clips into the folder $1 once: 1080p25 H.264 (x264 medium,
# 300 pictures) and 1080i25 MPEG-2 (300 pictures, top field first), each with a descriptor that
# states its frame count, and a copy of each descriptor with a cache of 8 pictures.
set -euo pipefail
out=${1:?usage: make_import_clips.sh OUTPUT_DIR}
mkdir -p "$out"
exec 9>"$out/.lock"
flock 9
[ -f "$out/.done-v1" ] && exit 0
src="testsrc2=size=1920x1080:rate=25,noise=alls=6:allf=t"
ffmpeg -nostdin -v error -y -f lavfi -i "$src" -frames:v 300 -c:v libx264 -preset medium -crf 20 \
  -pix_fmt yuv420p -f h264 "$out/h264_1080p.264"
ffmpeg -nostdin -v error -y -f lavfi -i "$src" -frames:v 300 -c:v mpeg2video -b:v 25M -g 12 -bf 2 \
  -flags +ildct+ilme -top 1 -pix_fmt yuv420p -f mpeg2video "$out/mpeg2_1080i.m2v"
descriptor() {  # name, file, codec, field type, cache
  printf '[Video]\nfilename=%s\ncodec=%s\nnum_frames=300\nfield_type=%s\ncache=%s\n' "$2" "$3" "$4" "$5" >"$out/$1"
}
descriptor h264.qivo h264_1080p.264 h264 progressive 1
descriptor h264_cache8.qivo h264_1080p.264 h264 progressive 8
descriptor mpeg2.qivo mpeg2_1080i.m2v mpeg2 TFF 1
descriptor mpeg2_cache8.qivo mpeg2_1080i.m2v mpeg2 TFF 8
touch "$out/.done-v1"
