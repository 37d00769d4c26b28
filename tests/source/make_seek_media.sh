#!/usr/bin/env bash
# Makes the clips the random-access tests read, into the folder given as $1: 240 pictures each,
# H.264 with B pyramids and an IDR every 48 pictures and MPEG-2 with closed and with open GOPs of
# 24 (2 B pictures), in transport streams; H.264 with open GOPs (intra pictures at recovery
# points, B pyramids) in a transport stream and as an elementary stream; H.264 and MPEG-2
# elementary streams; motion JPEG; H.264 whose only keyframe is its first picture; the H.264
# transport stream starting inside a GOP, with damaged payload bytes in the middle, and with video
# packets lost in the middle; and 3,000 small pictures of H.264 with open GOPs of 50 in a
# transport stream and of MPEG-2 with open GOPs of 12, for restarts deep inside a longer clip.
# Safe to run from several test processes at once.
set -euo pipefail
out=${1:?usage: make_seek_media.sh OUTPUT_DIR}
. "$(dirname "${BASH_SOURCE[0]}")/../support/fixture_lib.sh"
fixture_begin "$out" .done-v4

# Noise makes every picture differ, so a picture served for the wrong number shows.
src=(-f lavfi -i "testsrc2=size=320x240:rate=25,noise=alls=10:allf=t+u" -frames:v 240)
pyramid=(-c:v libx264 -preset veryfast -pix_fmt yuv420p
         -x264-params keyint=48:min-keyint=48:scenecut=0:bframes=3:b-pyramid=normal)
mpeg2=(-c:v mpeg2video -g 24 -bf 2 -q:v 4)

ff "${src[@]}" "${pyramid[@]}" -f mpegts "$out/h264_pyramid.ts"
ff "${src[@]}" "${mpeg2[@]}" -flags +cgop -sc_threshold 1000000000 -f mpegts "$out/mpeg2_closed.ts"
ff "${src[@]}" "${mpeg2[@]}" -f mpegts "$out/mpeg2_open.ts"
ff "${src[@]}" "${pyramid[@]}" -f h264 "$out/h264_pyramid.264"
recovery=(-c:v libx264 -preset veryfast -pix_fmt yuv420p
          -x264-params keyint=24:min-keyint=24:scenecut=0:bframes=3:b-pyramid=normal:open-gop=1)
ff "${src[@]}" "${recovery[@]}" -f mpegts "$out/h264_open_gop.ts"
ff "${src[@]}" "${recovery[@]}" -f h264 "$out/h264_open_gop.264"
ff "${src[@]}" "${mpeg2[@]}" -f mpeg2video "$out/mpeg2_open.m2v"
ff "${src[@]}" -c:v mjpeg -q:v 5 -pix_fmt yuvj420p -f mjpeg "$out/jpeg.mjpeg"
ff "${src[@]}" -c:v libx264 -preset veryfast -pix_fmt yuv420p -x264-params keyint=1000:scenecut=0:bframes=2 \
  -f h264 "$out/one_keyframe.264"
long=(-f lavfi -i "testsrc2=size=160x90:rate=25,noise=alls=10:allf=t+u" -frames:v 3000)
ff "${long[@]}" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
  -x264-params keyint=50:min-keyint=50:scenecut=0:bframes=3:b-pyramid=normal:open-gop=1 -f mpegts "$out/long_h264.ts"
ff "${long[@]}" -c:v mpeg2video -g 12 -bf 2 -q:v 4 -f mpeg2video "$out/long_mpeg2.m2v"

# From packet 700 on: the stream begins inside a GOP, with the tables the muxer repeats.
tail -c +$((700 * 188 + 1)) "$out/h264_pyramid.ts" > "$out/mid_gop.ts"
# Thirty bytes of payload changed in every 40th packet from packet 1500 on: the pictures there
# are damaged, and decoding goes on.
python3 - "$out/h264_pyramid.ts" "$out/damaged.ts" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
for packet in range(1500, len(data) // 188, 40):
    at = packet * 188
    if data[at + 1] & 0x1F == 0x01:  # the video stream's packets (PID 0x100)
        for i in range(150, 180):
            data[at + i] ^= 0x5A
open(sys.argv[2], 'wb').write(data)
PY
# Twenty packets of the video stream left out from packet 1300 on: its continuity counter shows
# the gap, and the pictures they carried are lost.
python3 - "$out/h264_pyramid.ts" "$out/lost_packets.ts" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
packets = [data[i:i + 188] for i in range(0, len(data), 188)]
video = [n for n in range(1300, len(packets)) if packets[n][1] & 0x1F == 0x01 and packets[n][2] == 0x00][:20]
open(sys.argv[2], 'wb').write(b''.join(p for n, p in enumerate(packets) if n not in set(video)))
PY
fixture_done
