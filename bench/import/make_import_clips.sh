#!/usr/bin/env bash
# Writes the import benchmark's clips into the folder $1 once: 1080p25 H.264 (x264 medium,
# 300 pictures) and 1080i25 MPEG-2 (300 pictures, top field first), each with a descriptor that
# states its frame count, and a copy of each descriptor with a cache of 8 pictures; a transport
# stream of the same 1080i25 MPEG-2 pictures with MP2 stereo, its descriptor naming the stream for
# both the pictures and the audio. Where decoding is cheap and the passes over each picture
# show: a light 1080i25 MPEG-2 transport stream (15 Mb/s), a DVB-like 576i25 MPEG-2 transport
# stream (5 Mb/s, 750 pictures) and a 720p25 motion JPEG AVI file (300 pictures). With --long
# also a 30-minute transport stream, 320x240 MPEG-2 with AC-3 5.1, for the peak memory of a long
# export (about 250 MB, made only when asked).
set -euo pipefail
out=${1:?usage: make_import_clips.sh OUTPUT_DIR [--long]}
long=${2:-}
mkdir -p "$out"
exec 9>"$out/.lock"
flock 9
src="testsrc2=size=1920x1080:rate=25,noise=alls=6:allf=t"
mpeg2_1080i=(-c:v mpeg2video -b:v 25M -g 12 -bf 2 -flags +ildct+ilme -top 1 -pix_fmt yuv420p)
# One pink noise source per channel: a single source spread over several channels lands in the
# centre alone, and a coder has next to nothing to do for silent channels.
noise() {  # channels, layout, seconds
  local graph="" inputs=""
  for ((c = 1; c <= $1; c++)); do
    graph+="anoisesrc=r=48000:c=pink:a=0.3:d=$3:s=$c[n$c];"
    inputs+="[n$c]"
  done
  printf '%sjoin=inputs=%d:channel_layout=%s[audio]' "$graph$inputs" "$1" "$2"
}
if [ ! -f "$out/.done-v1" ]; then
  ffmpeg -nostdin -v error -y -f lavfi -i "$src" -frames:v 300 -c:v libx264 -preset medium -crf 20 \
    -pix_fmt yuv420p -f h264 "$out/h264_1080p.264"
  ffmpeg -nostdin -v error -y -f lavfi -i "$src" -frames:v 300 "${mpeg2_1080i[@]}" -f mpeg2video "$out/mpeg2_1080i.m2v"
  descriptor() {  # name, file, codec, field type, cache
    printf '[Video]\nfilename=%s\ncodec=%s\nnum_frames=300\nfield_type=%s\ncache=%s\n' "$2" "$3" "$4" "$5" >"$out/$1"
  }
  descriptor h264.qivo h264_1080p.264 h264 progressive 1
  descriptor h264_cache8.qivo h264_1080p.264 h264 progressive 8
  descriptor mpeg2.qivo mpeg2_1080i.m2v mpeg2 TFF 1
  descriptor mpeg2_cache8.qivo mpeg2_1080i.m2v mpeg2 TFF 8
  touch "$out/.done-v1"
fi
# The descriptor of a transport stream whose pictures and audio are both imported.
ts_descriptor() {  # name, file, frames, field type
  printf '[Video]\nfilename=%s\ncodec=mpeg2\ncontainer=TS\nnum_frames=%s\nfield_type=%s\ncache=1\nlog_file=%s\n' \
    "$2" "$3" "$4" "${1%.qivo}.log" >"$out/$1"
  printf '[Audio]\nfilename=%s\ncontainer=TS\n' "$2" >>"$out/$1"
}
if [ ! -f "$out/.done-audio-v1" ]; then
  ffmpeg -nostdin -v error -y -f lavfi -i "$src" -filter_complex "$(noise 2 stereo 12)" -map 0:v -map '[audio]' \
    -frames:v 300 "${mpeg2_1080i[@]}" -c:a mp2 -b:a 256k -f mpegts "$out/mpeg2_1080i_mp2.ts"
  ts_descriptor mpeg2_mp2.qivo mpeg2_1080i_mp2.ts 300 TFF
  touch "$out/.done-audio-v1"
fi
if [ ! -f "$out/.done-light-v1" ]; then
  light() {  # output, size, bitrate, pictures
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=$2:rate=25,noise=alls=6:allf=t" -frames:v "$4" \
      -c:v mpeg2video -b:v "$3" -maxrate "$3" -bufsize 2M -g 12 -bf 2 -flags +ildct+ilme -top 1 -pix_fmt yuv420p \
      -f mpegts "$out/$1"
  }
  light mpeg2_1080i_15M.ts 1920x1080 15M 300
  light mpeg2_576i_5M.ts 720x576 5M 750
  printf '[Video]\nfilename=mpeg2_1080i_15M.ts\ncodec=mpeg2\ncontainer=TS\nnum_frames=300\nfield_type=TFF\ncache=1\n' \
    >"$out/mpeg2_light.qivo"
  printf '[Video]\nfilename=mpeg2_576i_5M.ts\ncodec=mpeg2\ncontainer=TS\nnum_frames=750\nfield_type=TFF\ncache=1\n' \
    >"$out/mpeg2_576i.qivo"
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=25,noise=alls=6:allf=t" -frames:v 300 \
    -c:v mjpeg -q:v 3 -pix_fmt yuvj420p "$out/mjpeg_720p.avi"
  printf '[Video]\nfilename=mjpeg_720p.avi\ncodec=jpeg\nframe_rate=25\nnum_frames=300\nfield_type=progressive\ncache=1\n' \
    >"$out/mjpeg_720p.qivo"
  touch "$out/.done-light-v1"
fi
if [ "$long" = --long ] && [ ! -f "$out/.done-long-v1" ]; then
  free_mib=$(($(df --output=avail -k "$out" | tail -n 1) / 1024))
  if ((free_mib < 1024)); then
    echo "make_import_clips.sh: the 30-minute clip needs about 250 MB; $free_mib MiB free in $out" >&2
    exit 1
  fi
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=320x240:rate=25" -filter_complex "$(noise 6 5.1 1800)" \
    -map 0:v -map '[audio]' -frames:v 45000 -c:v mpeg2video -q:v 10 -g 12 -bf 2 -pix_fmt yuv420p \
    -c:a ac3 -f mpegts "$out/long_320x240_ac3.ts"
  ts_descriptor long_ac3.qivo long_320x240_ac3.ts 45000 progressive
  touch "$out/.done-long-v1"
fi
