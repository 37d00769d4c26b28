#!/usr/bin/env bash
# Makes the two-view clips whose dependent view predicts from the base view, into the folder given
# as $1, with the clip builder given as $2. One folder per variant, each holding
#   encode.264               the x264 encode (the oracle: ffmpeg decodes it)
#   combined.264, base.264, dependent.264, base.ts, dependent.ts, base.m2ts, dependent.m2ts
#                            what `mvc_clip_builder --inter-view` makes of it
#   dependent_pictures.txt   the coded size and cropping, and per picture in output order what
#                            view 1 shows: "base" (the base picture) or "shifted"
# Variants (x264 keeps implicit B weights off and spatial direct prediction unless named):
#   cavlc      CAVLC, 316x236 (cropped from 320x240), 2 B-frames, shifted pictures
#   cabac      CABAC, 2 B-frames, shifted pictures, prefix units before the base slices
#   pyramid    B pyramid (3 B-frames, some of them references)
#   weightp    explicit weighted prediction of P pictures with duplicated references, on a fade
#   slices     4 slices per picture, shifted pictures
#   hd         1920x1080 (cropped from 1088), 12 pictures, shifted pictures
#   weightb    implicit weighted bi-prediction
#   temporal   temporal direct prediction
#   temporal_refs  temporal direct prediction from up to 4 references of list 0 (distances of
#              several sizes: a count scaled in any other way than moved shows)
# and two a decoder must refuse:
#   mbaff      an interlaced encode (macroblock-adaptive frame/field)
#   three_views  the cavlc encode under a subset SPS that declares a third view, never coded
# Safe to run from several test processes at once. The encodes are made once; the builder's
# outputs again whenever the builder has changed.
set -euo pipefail
out=${1:?usage: make_interview_media.sh OUTPUT_DIR MVC_CLIP_BUILDER}
builder=${2:?usage: make_interview_media.sh OUTPUT_DIR MVC_CLIP_BUILDER}
mkdir -p "$out"
exec 9>"$out/.lock"
flock 9

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
# name, source size, frames, then ffmpeg options, then -- and x264 parameters
encode() {
  local name=$1 size=$2 frames=$3
  shift 3
  local options=()
  while [ "$1" != "--" ]; do options+=("$1"); shift; done
  shift
  mkdir -p "$out/$name"
  # Noise makes every picture differ, so a picture served for the wrong number shows.
  ff -f lavfi -i "testsrc2=size=$size:rate=25,noise=alls=10:allf=t+u${FILTER:-}" -frames:v "$frames" \
    -c:v libx264 -preset veryfast -g 12 -pix_fmt yuv420p "${options[@]}" \
    -x264-params "scenecut=0:b-adapt=0:weightb=0:direct=spatial:$1" -f h264 "$out/$name/encode.264"
}
if [ ! -f "$out/.encoded-v4" ]; then
  encode cavlc 316x236 24 -bf 2 -- cabac=0:b-pyramid=none:weightp=0
  encode cabac 320x240 24 -bf 2 -- b-pyramid=none:weightp=0
  encode pyramid 320x240 24 -bf 3 -- b-pyramid=normal:weightp=0:ref=3
  FILTER=",fade=in:0:12,fade=out:12:12" encode weightp 320x240 24 -bf 2 -- b-pyramid=none:weightp=2:ref=3
  encode slices 320x240 24 -bf 2 -- slices=4:b-pyramid=none:weightp=0
  encode hd 1920x1080 12 -bf 2 -- b-pyramid=none:weightp=0
  encode weightb 320x240 24 -bf 2 -- b-pyramid=none:weightp=0:weightb=1
  encode temporal 320x240 24 -bf 2 -- b-pyramid=none:weightp=0:direct=temporal
  encode temporal_refs 320x240 24 -bf 3 -- b-pyramid=none:weightp=0:direct=temporal:ref=4
  FILTER=",setfield=tff" encode mbaff 320x240 12 -bf 2 -flags +ildct+ilme -- b-pyramid=none:weightp=0:tff=1
  touch "$out/.encoded-v4"
fi

stamp="$out/.built"
# The outputs are made again when the builder or this script changes.
version=$(cat "$builder" "${BASH_SOURCE[0]}" | md5sum)
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ] && exit 0
build() {
  local name=$1 encoding=$2
  shift 2
  mkdir -p "$out/$name"
  "$builder" --inter-view "$@" "$out/$encoding/encode.264" "$out/$name"
}
build cavlc cavlc --shift
build cabac cabac --shift --prefix-units
build pyramid pyramid
build weightp weightp
build slices slices --shift
build hd hd --shift
build weightb weightb
build temporal temporal
build temporal_refs temporal_refs
build mbaff mbaff --shift
build three_views cavlc --views 3 --shift
echo "$version" > "$stamp"
