#!/usr/bin/env bash
# Makes the random-access benchmark's clips, into the folder given as $1: 960 pictures of
# 320x240 each, H.264 with B pyramids and an IDR every 48 pictures, MPEG-2 with closed and with
# open GOPs of 24 (2 B pictures), in transport streams; H.264 and MPEG-2 elementary streams;
# motion JPEG; and a descriptor with cache 1 for each.
set -euo pipefail
out=${1:?usage: make_seek_clips.sh OUTPUT_DIR}
. "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/fixture_lib.sh"
fixture_begin "$out" .done-v2

src=(-f lavfi -i "testsrc2=size=320x240:rate=25,noise=alls=10:allf=t+u" -frames:v 960)
pyramid=(-c:v libx264 -preset veryfast -pix_fmt yuv420p
         -x264-params keyint=48:min-keyint=48:scenecut=0:bframes=3:b-pyramid=normal)
mpeg2=(-c:v mpeg2video -g 24 -bf 2 -q:v 4)
clip() {  # name, file, codec, container, ffmpeg output options...
  ff "${src[@]}" "${@:5}" "$out/$2"
  printf '[Video]\nfilename=%s\ncodec=%s\n%sframe_rate=25\nnum_frames=960\ncache=1\nlog_file=%s.log\n' \
    "$2" "$3" "$4" "$1" > "$out/$1.qivo"
}
clip h264_ts h264_pyramid.ts h264 $'container=TS\n' "${pyramid[@]}" -f mpegts
clip mpeg2_closed_ts mpeg2_closed.ts mpeg2 $'container=TS\n' "${mpeg2[@]}" -flags +cgop -sc_threshold 1000000000 -f mpegts
clip mpeg2_open_ts mpeg2_open.ts mpeg2 $'container=TS\n' "${mpeg2[@]}" -f mpegts
clip h264_es h264_pyramid.264 h264 '' "${pyramid[@]}" -f h264
clip mpeg2_es mpeg2_open.m2v mpeg2 '' "${mpeg2[@]}" -f mpeg2video
clip jpeg clip.mjpeg jpeg '' -c:v mjpeg -q:v 5 -pix_fmt yuvj420p -f mjpeg
fixture_done
