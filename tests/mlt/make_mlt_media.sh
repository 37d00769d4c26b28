#!/usr/bin/env bash
# Makes the media the MLT producer's tests import besides the host's and the decoding tests'
# clips, into the folder given as $1: H.264 at 30000/1001 frames per second in a transport
# stream, long enough for cuts deep inside it. Safe to run from several test processes at once.
set -euo pipefail
out=${1:?usage: make_mlt_media.sh OUTPUT_DIR}
mkdir -p "$out"
exec 9>"$out/.lock"
flock 9
stamp="$out/.done-v1"
[ -f "$stamp" ] && exit 0

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
# Noise makes every picture differ, so a picture served for the wrong number shows.
ff -f lavfi -i "testsrc2=size=320x240:rate=30000/1001,noise=alls=10:allf=t+u" -frames:v 150 -c:v libx264 \
  -preset veryfast -g 30 -bf 2 -pix_fmt yuv420p -f mpegts "$out/ntsc_h264.ts"
touch "$stamp"
