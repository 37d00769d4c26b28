#!/usr/bin/env bash
# Makes the transport streams the audio tests read, into the folder given as $1. LPCM streams,
# each with the samples ffmpeg decodes from it as 32-bit little-endian integers (.s32), the
# reference the tests compare against; a stereo stream followed by a 5.1 stream in one file (the
# format changes in the middle), and a stream cut inside a packet. Compressed audio of every
# codec the importer decodes, beside a small video stream, each with ffmpeg's decode as 32-bit
# float (.f32) and its first time stamp (.pts), decoded as the importer decodes it: AC-3 and
# E-AC-3 with consistent noise, MPEG audio in floating point. Also: TrueHD with AC-3 units
# between its own, as on Blu-ray discs; streams cut, damaged in the middle, and without any frame
# header; programs of several audio tracks. Every channel carries a tone of its own, so that a
# channel mixed up shows. Safe to run from several test processes at once.
set -euo pipefail
out=${1:?usage: make_fixtures.sh OUTPUT_DIR}
. "$(dirname "${BASH_SOURCE[0]}")/../support/fixture_lib.sh"
fixture_begin "$out" .done-v6
tone() { echo "$1*sin($2*2*PI*t)"; }
six="$(tone 0.9 440)|$(tone 0.8 550)|$(tone 0.7 660)|$(tone 0.6 770)|$(tone 0.5 880)|$(tone 0.4 990)"
two="$(tone 0.9 440)|$(tone -0.6 1000)"

lpcm() {  # name, channel expressions, layout, sample format (s16: 16 bits, s32: 24 bits)
  ff -f lavfi -i "aevalsrc=$2:s=48000:c=$3" -t 0.25 -c:a pcm_bluray -sample_fmt "$4" \
    -mpegts_m2ts_mode 1 -f mpegts "$out/$1.m2ts"
  ff -i "$out/$1.m2ts" -f s32le "$out/$1.s32"
  ffprobe -v error -select_streams a:0 -show_entries packet=pts -of csv=p=0 -read_intervals %+#1 \
    "$out/$1.m2ts" > "$out/$1.pts"
}

lpcm lpcm_51_24 "$six" 5.1 s32
lpcm lpcm_51_16 "$six" 5.1 s16
lpcm lpcm_20_16 "$two" stereo s16
four="$(tone 0.9 440)|$(tone 0.8 550)|$(tone 0.7 660)|$(tone 0.6 770)"
lpcm lpcm_31_16 "$four" 4.0 s16
lpcm lpcm_22_16 "$four" "quad(side)" s16
cat "$out/lpcm_20_16.m2ts" "$out/lpcm_51_24.m2ts" > "$out/lpcm_change.m2ts"
# 601 of its 192-byte packets: the file ends inside a PES packet, so inside an LPCM packet.
head -c $((601 * 192)) "$out/lpcm_51_24.m2ts" > "$out/lpcm_cut.m2ts"

mono="$(tone 0.9 440)"
video=(-f lavfi -i testsrc=size=64x48:rate=25 -map 1:v -c:v mpeg2video)
# ffmpeg's decode of a stream's audio as 32-bit float, with its decoding options.
reference() { ff $2 -i "$out/$1" -map 0:a:0 -f f32le "$out/${1%.*}.f32"; }
# name, channel expressions, layout, sample rate, ffmpeg's decoding options, then the encoding
# and muxing options.
coded() {
  local name=$1 channels=$2 layout=$3 rate=$4 decoding=$5
  shift 5
  ff -f lavfi -i "aevalsrc=$channels:s=$rate:c=$layout" "${video[@]}" -map 0:a -t 4 "$@" "$out/$name"
  reference "$name" "$decoding"
  ffprobe -v error -select_streams a:0 -show_entries packet=pts -of csv=p=0 -read_intervals %+#1 \
    "$out/$name" > "$out/${name%.*}.pts"
}
# Copies a transport stream of 188-byte packets, overwriting payload bytes of one PID behind the
# PES headers: in every step-th packet from packet first on, count bytes (0: all of them).
# input, PID, first, step, count
damage() {
  perl -e '
    my ($in, $pid, $first, $step, $count) = @ARGV;
    $pid = oct $pid;
    open my $f, "<:raw", $in or die "$in: $!";
    local $/;
    my $d = <$f>;
    for (my $n = $first; ($n + 1) * 188 <= length $d; $n += $step) {
      my $at = $n * 188;
      my @h = unpack "C4", substr($d, $at, 4);
      next if ((($h[1] & 0x1F) << 8) | $h[2]) != $pid || !($h[3] & 0x10);
      my $p = 4;
      $p += 1 + ord(substr($d, $at + 4, 1)) if $h[3] & 0x20;
      $p += 9 + ord(substr($d, $at + $p + 8, 1)) if $h[1] & 0x40;
      next if $p >= 188;
      my $length = $count && $count < 188 - $p ? $count : 188 - $p;
      substr($d, $at + $p, $length) = chr(0xA5) x $length;
    }
    binmode STDOUT;
    print $d;' "$@"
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

# TrueHD as on Blu-ray discs: an AC-3 unit after every TrueHD unit on the same PID, while there
# are AC-3 units (192-byte packets, both streams on PID 0x1100).
ff -f lavfi -i "aevalsrc=$six:s=48000:c=5.1" -t 4 -c:a ac3 -mpegts_m2ts_mode 1 -f mpegts "$out/core.m2ts"
perl -e '
  sub packets {
    open my $f, "<:raw", $_[0] or die "$_[0]: $!";
    local $/;
    my $d = <$f>;
    return map { substr($d, $_ * 192, 192) } 0 .. length($d) / 192 - 1;
  }
  sub audio { my @b = unpack "C3", substr($_[0], 4, 3); return ((($b[1] & 0x1F) << 8) | $b[2]) == 0x1100; }
  sub unit_start { return ord(substr($_[0], 5, 1)) & 0x40; }
  my @core;
  for my $p (grep { audio($_) } packets($ARGV[1])) {
    push @core, [] if unit_start($p);
    push @{$core[-1]}, $p if @core;
  }
  my $units = 0;
  binmode STDOUT;
  for my $p (packets($ARGV[0])) {
    print @{shift @core} if audio($p) && unit_start($p) && $units++ && @core;
    print $p;
  }' "$out/truehd.m2ts" "$out/core.m2ts" > "$out/truehd_core.m2ts"

# Cut inside a transport packet and inside a PES packet.
head -c 170001 "$out/ac3_51.ts" > "$out/ac3_cut.ts"
reference ac3_cut.ts "-cons_noisegen 1 -loglevel fatal"
head -c 60001 "$out/aac_latm.ts" > "$out/aac_latm_cut.ts"
reference aac_latm_cut.ts "-loglevel fatal"
# Frames damaged in the middle, and a stream whose every frame header is gone.
damage "$out/ac3_51.ts" 0x101 600 25 8 > "$out/ac3_damaged.ts"
reference ac3_damaged.ts "-cons_noisegen 1 -loglevel fatal"
damage "$out/mp2.ts" 0x101 600 25 8 > "$out/mp2_damaged.ts"
reference mp2_damaged.ts "-c:a mp2float -loglevel fatal"
damage "$out/ac3_51.ts" 0x101 0 1 0 > "$out/ac3_wiped.ts"

# Programs of several audio tracks beside a video stream: in 188-byte packets LPCM is private
# data (0x06) without a descriptor, in 192-byte packets MP2 and AAC are.
tracks() {
  ff -f lavfi -i "aevalsrc=$six:s=48000:c=5.1" -f lavfi -i "aevalsrc=$mono:s=44100:c=mono" \
    -f lavfi -i testsrc=size=64x48:rate=25 -map 2:v -map 0:a -map 0:a -map 1:a -map 0:a -t 1 \
    -c:v mpeg2video -c:a:0 pcm_bluray -c:a:1 ac3 -c:a:2 mp2 -c:a:3 aac -metadata:s:a:0 language=eng \
    -metadata:s:a:1 language=deu -metadata:s:a:3 language=fra -mpegts_m2ts_mode "$2" -f mpegts "$out/$1"
}
tracks tracks.ts 0
tracks tracks.m2ts 1
fixture_done
