#!/usr/bin/env bash
# Makes the LPCM transport streams the audio tests read, into the folder given as $1, each with
# the samples ffmpeg decodes from it as 32-bit little-endian integers (.s32), the reference the
# tests compare against. Every channel carries a tone of its own, so that a channel mixed up
# shows. Also: a stereo stream followed by a 5.1 stream in one file (the format changes in the
# middle), and a stream cut inside a packet. Safe to run from several test processes at once.
set -euo pipefail
out=${1:?usage: make_fixtures.sh OUTPUT_DIR}
. "$(dirname "${BASH_SOURCE[0]}")/../support/fixture_lib.sh"
fixture_begin "$out" .done-v1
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
fixture_done
