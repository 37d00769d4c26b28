#!/usr/bin/env bash
# Makes the transport streams the audio tests read, into the folder given as $1. LPCM streams,
# each with the samples ffmpeg decodes from it as 32-bit little-endian integers (.s32), the
# reference the tests compare against; a stereo stream followed by a 5.1 stream in one file (the
# format changes in the middle), and a stream cut inside a packet. Compressed audio of every
# codec the importer decodes, beside a small video stream, each with ffmpeg's decode as 32-bit
# float (.f32) and its first time stamp (.pts); AC-3 and E-AC-3 decoded with consistent noise,
# as the importer decodes them. Every channel carries a tone of its own, so that a channel mixed
# up shows. Safe to run from several test processes at once.
set -euo pipefail
out=${1:?usage: make_fixtures.sh OUTPUT_DIR}
. "$(dirname "${BASH_SOURCE[0]}")/../support/fixture_lib.sh"
fixture_begin "$out" .done-v3
tone() { echo "$1*sin($2*2*PI*t)"; }
six="$(tone 0.9 440)|$(tone 0.8 550)|$(tone 0.7 660)|$(tone 0.6 770)|$(tone 0.5 880)|$(tone 0.4 990)"
two="$(tone 0.9 440)|$(tone -0.6 1000)"

lpcm() {  # name, channel expressions, layout, sample format (s16: 16 bits, s32: 24 bits)
  ff -f lavfi -i "aevalsrc=$2:s=48000:c=$3" -t 0.25 -c:a pcm_bluray -sample_fmt "$4" \
    -mpegts_m2ts_mode 1 -f mpegts "$out/$1.m2ts"
  ff -i "$out/$1.m2ts" -f s32le "$out/$1.s32"
}

lpcm lpcm_51_24 "$six" 5.1 s32
lpcm lpcm_51_16 "$six" 5.1 s16
lpcm lpcm_20_16 "$two" stereo s16
cat "$out/lpcm_20_16.m2ts" "$out/lpcm_51_24.m2ts" > "$out/lpcm_change.m2ts"
# 601 of its 192-byte packets: the file ends inside a PES packet, so inside an LPCM packet.
head -c $((601 * 192)) "$out/lpcm_51_24.m2ts" > "$out/lpcm_cut.m2ts"
ffprobe -v error -select_streams a:0 -show_entries packet=pts -of csv=p=0 -read_intervals %+#1 \
  "$out/lpcm_20_16.m2ts" > "$out/lpcm_20_16.pts"

mono="$(tone 0.9 440)"
video=(-f lavfi -i testsrc=size=64x48:rate=25 -map 1:v -c:v mpeg2video)
# name, channel expressions, layout, sample rate, ffmpeg's decoding options, then the encoding
# and muxing options.
coded() {
  local name=$1 channels=$2 layout=$3 rate=$4 decoding=$5
  shift 5
  ff -f lavfi -i "aevalsrc=$channels:s=$rate:c=$layout" "${video[@]}" -map 0:a -t 4 "$@" "$out/$name"
  ff $decoding -i "$out/$name" -map 0:a:0 -f f32le "$out/${name%.*}.f32"
  ffprobe -v error -select_streams a:0 -show_entries packet=pts -of csv=p=0 -read_intervals %+#1 \
    "$out/$name" > "$out/${name%.*}.pts"
}
coded ac3_51.ts "$six" 5.1 48000 "-cons_noisegen 1" -c:a ac3 -b:a 384k
coded ac3_dvb.ts "$two" stereo 48000 "-cons_noisegen 1" -c:a ac3 -mpegts_flags system_b
coded eac3_51.m2ts "$six" 5.1 48000 "-cons_noisegen 1" -c:a eac3 -mpegts_m2ts_mode 1
# MPEG audio is decoded by libavcodec's floating-point decoders, whose state does not depend on
# where the decoding began.
coded mp2.ts "$two" stereo 48000 "-c:a mp2float" -c:a mp2
coded mp3.ts "$two" stereo 44100 "-c:a mp3float" -c:a libmp3lame
# Without noise substitution, AAC's decoder state too depends only on the frames before.
coded aac.ts "$two" stereo 48000 "" -c:a aac -aac_pns 0
coded aac_latm.ts "$mono" mono 48000 "" -c:a aac -aac_pns 0 -mpegts_flags latm
coded dts_51.ts "$six" 5.1 48000 "" -c:a dca -strict -2
coded truehd.m2ts "$two" stereo 48000 "" -c:a truehd -strict -2 -mpegts_m2ts_mode 1
# Noise at a low rate: the AAC encoder substitutes noise for bands of it, which the decoder
# makes up from a generator that runs on from frame to frame.
coded aac_noise.ts "0.3*(2*random(0)-1)|0.3*(2*random(1)-1)" stereo 48000 "" -c:a aac -b:a 48k
fixture_done
