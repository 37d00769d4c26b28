#!/usr/bin/env bash
# Makes the media the MLT producer's tests import besides the host's and the decoding tests'
# clips, into the folder given as $1: H.264 at 30000/1001 frames per second in a transport
# stream, long enough for cuts deep inside it. Safe to run from several test processes at once.
set -euo pipefail
out=${1:?usage: make_mlt_media.sh OUTPUT_DIR}
. "$(dirname "${BASH_SOURCE[0]}")/../support/fixture_lib.sh"
fixture_begin "$out" .done-v1
# Noise makes every picture differ, so a picture served for the wrong number shows.
ff -f lavfi -i "testsrc2=size=320x240:rate=30000/1001,noise=alls=10:allf=t+u" -frames:v 150 -c:v libx264 \
  -preset veryfast -g 30 -bf 2 -pix_fmt yuv420p -f mpegts "$out/ntsc_h264.ts"
fixture_done
