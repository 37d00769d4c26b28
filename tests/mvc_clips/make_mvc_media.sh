#!/usr/bin/env bash
# Makes the two-view clips the stereo tests read, into the folder given as $1, with the clip
# builder given as $2:
#   left.264, right.264      the two x264 encodes (the oracle: ffmpeg decodes each of them)
#   combined.264, base.264, dependent.264, base.ts, dependent.ts, base.m2ts, dependent.m2ts
#                            what the builder makes of them
#   prefix/...               the same with a prefix unit before every base-view slice
#   right_gop6.264           an encode of the right pictures with another GOP, which must not pair
#   interview/...            the clips whose second view predicts from the base view
#                            (make_interview_media.sh)
# Safe to run from several test processes at once. The encodes are made once; the builder's
# outputs again whenever the builder has changed.
set -euo pipefail
out=${1:?usage: make_mvc_media.sh OUTPUT_DIR MVC_CLIP_BUILDER}
builder=${2:?usage: make_mvc_media.sh OUTPUT_DIR MVC_CLIP_BUILDER}
mkdir -p "$out"
exec 9>"$out/.lock"
flock 9

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
if [ ! -f "$out/.encoded-v1" ]; then
  # Different patterns and colours, so a swapped view shows; noise makes every picture differ,
  # so a picture served for the wrong number shows too.
  left=(-f lavfi -i "testsrc2=size=320x240:rate=25,noise=alls=10:allf=t+u")
  right=(-f lavfi -i "testsrc=size=320x240:rate=25,hue=h=120,noise=alls=10:allf=t+u")
  # A fixed GOP with a fixed B-frame pattern, so that the two encodes pair picture for picture.
  x264=(-frames:v 24 -c:v libx264 -preset veryfast -g 12 -bf 2 -pix_fmt yuv420p -f h264)
  ff "${left[@]}" "${x264[@]}" -x264-params scenecut=0:b-adapt=0 "$out/left.264"
  ff "${right[@]}" "${x264[@]}" -x264-params sps-id=1:scenecut=0:b-adapt=0 "$out/right.264"
  ff "${right[@]}" "${x264[@]}" -g 6 -x264-params sps-id=1:scenecut=0:b-adapt=0 "$out/right_gop6.264"
  touch "$out/.encoded-v1"
fi

bash "$(dirname "${BASH_SOURCE[0]}")/make_interview_media.sh" "$out/interview" "$builder"

stamp="$out/.built"
version=$(md5sum < "$builder")
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ] && exit 0
mkdir -p "$out/prefix"
"$builder" "$out/left.264" "$out/right.264" "$out"
"$builder" --prefix-units "$out/left.264" "$out/right.264" "$out/prefix"
echo "$version" > "$stamp"
