#!/usr/bin/env bash
# Makes the two-view benchmark's clip once, into the folder $1 with the clip builder $2:
#   encode.264   1920x1080, 120 pictures, an IDR every 24, 3 non-reference B pictures between
#                references, with grain so that no picture repeats its neighbour
#   combined.264 and the builder's other outputs: the encode as the base view and a second view
#                that predicts from it, with every non-reference picture shifted (--shift), so
#                that most of its pictures need a base picture
# The encode keeps to what the builder can turn into a second view: no weighted prediction,
# spatial direct prediction, a fixed B pattern. The builder's outputs are made again whenever
# the builder has changed, as the tests' clips are.
set -euo pipefail
out=${1:?usage: make_interview_bench_clip.sh OUTPUT_DIR MVC_CLIP_BUILDER}
builder=${2:?usage: make_interview_bench_clip.sh OUTPUT_DIR MVC_CLIP_BUILDER}
. "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/fixture_lib.sh"
version=$(md5sum < "$builder" | cut -d' ' -f1)
fixture_begin "$out" ".done-v1-$version"

if [ ! -s "$out/encode.264" ]; then
  ff -f lavfi -i "testsrc2=size=1920x1080:rate=25,noise=alls=6:allf=t+u" -frames:v 120 \
    -c:v libx264 -preset veryfast -crf 20 -g 24 -bf 3 -pix_fmt yuv420p \
    -x264-params "scenecut=0:b-adapt=0:b-pyramid=none:weightp=0:weightb=0:direct=spatial" \
    -f h264 "$out/encode.264.tmp"
  mv "$out/encode.264.tmp" "$out/encode.264"
fi
rm -f "$out"/.done-v1-*
"$builder" --inter-view --shift "$out/encode.264" "$out"
fixture_done
