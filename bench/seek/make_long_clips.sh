#!/usr/bin/env bash
# Makes the hour-long random-access benchmark's clips, into the folder given as $1 (once; half an
# hour on a busy 2-core machine): one hour of 640x360 25p H.264 with open GOPs of 50 and B
# pyramids, and one hour of 576i MPEG-2 with open GOPs of 12, both in transport streams, each with
# a descriptor (cache 8, seek keyframe) and ffmpeg's per-picture MD5 of the whole file.
set -euo pipefail
out=${1:?usage: make_long_clips.sh OUTPUT_DIR}
. "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/fixture_lib.sh"
fixture_begin "$out" .done-v1

hour=90000
ff -f lavfi -i "testsrc2=size=640x360:rate=25" -frames:v $hour -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
  -x264-params keyint=50:min-keyint=50:scenecut=0:bframes=3:b-pyramid=normal:open-gop=1 -f mpegts "$out/h264_hour.ts"
ff -f lavfi -i "testsrc2=size=720x576:rate=25" -frames:v $hour -c:v mpeg2video -g 12 -bf 2 -q:v 12 \
  -flags +ildct+ilme -top 1 -f mpegts "$out/mpeg2_hour.ts"
descriptor() {  # name, file, codec, field type
  printf '[Video]\nfilename=%s\ncodec=%s\ncontainer=TS\nframe_rate=25\nfield_type=%s\nnum_frames=%s\ncache=8\nseek=keyframe\n' \
    "$2" "$3" "$4" "$(wc -l < "$out/$1.framemd5")" > "$out/$1.qivo"
}
for clip in h264_hour mpeg2_hour; do
  ffmpeg -nostdin -hide_banner -loglevel error -i "$out/$clip.ts" -fps_mode passthrough -f framemd5 -pix_fmt yuv420p - |
    grep -v '^#' | awk -F', *' '{print $6}' > "$out/$clip.framemd5"
done
descriptor h264_hour h264_hour.ts h264 progressive
descriptor mpeg2_hour mpeg2_hour.ts mpeg2 TFF
fixture_done
