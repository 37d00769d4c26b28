#!/usr/bin/env bash
# Makes a seed corpus for every fuzzing program from the test fixtures, into $1/<program>/.
# Each seed is a fixture's first bytes behind the control bytes its program reads first, so
# that the fuzzer starts from real streams of every kind its program can be told to read.
set -euo pipefail
out=${1:?usage: make_corpus.sh OUTPUT_DIR}
root=$(cd "$(dirname "$0")/../.." && pwd)
media="$out/media"
bash "$root/tests/pipeline/fixtures/make_decoding_media.sh" "$media/decoding"
bash "$root/tests/host/fixtures/make_host_media.sh" "$media/host"
bash "$root/tests/audio/make_fixtures.sh" "$media/audio"
bash "$root/tests/host/fixtures/make_avi_media.sh" "$media/avi"
samples="$root/tests/data/samples"
dec="$media/decoding" host="$media/host" audio="$media/audio" avi="$media/avi"

# seed PROGRAM NAME CONTROL-BYTES(hex, may be empty) BYTES FILE
seed() {
  mkdir -p "$out/$1"
  { printf "$3"; head -c "$4" "$5"; } > "$out/$1/$2"
}

# Control byte: codec in bits 0-1 (H.264, MPEG-2, VC-1, JPEG), 4: transport stream, 8: two views.
for p in fuzz_bitstream_reader fuzz_decode_header fuzz_decode_loop; do
  case $p in
    fuzz_bitstream_reader) lead='\x80'; limit=65536 ;;  # second byte: where two views split
    fuzz_decode_header) lead=''; limit=65536 ;;
    fuzz_decode_loop) lead=''; limit=24576 ;;
  esac
  seed $p h264 "\x00$lead" $limit "$dec/h264.264"
  seed $p h264_paff "\x00$lead" $limit "$samples/HCAFF1_HHI.264"
  seed $p mvc "\x08$lead" $limit "$samples/MVCDS-4.264"
  seed $p mpeg2 "\x01$lead" $limit "$dec/mpeg2.m2v"
  seed $p vc1 "\x02$lead" $limit "$samples/vc1_ap_720p_from_wmv.vc1"
  seed $p jpeg "\x03$lead" $limit "$dec/jpeg.mjpeg"
done
# The decode loop asks for both views with 0x10: the conformance stream's second view predicts
# from the base view.
seed fuzz_decode_loop mvc_two_views '\x10' 24576 "$samples/MVCDS-4.264"
seed fuzz_bitstream_reader h264_188 '\x04\x80' 65536 "$host/h264_188.ts"
seed fuzz_bitstream_reader mpeg2_192 '\x05\x80' 65536 "$host/mpeg2_192.m2ts"

# Control byte: bit 0 chooses H.264 over MPEG-2 video.
seed fuzz_ts_demux h264_188 '\x01' 37600 "$host/h264_188.ts"
seed fuzz_ts_demux h264_192 '\x01' 38400 "$dec/h264_192.m2ts"
seed fuzz_ts_demux mpeg2_192 '\x00' 38400 "$host/mpeg2_192.m2ts"

# Format (48 kHz, 6 or 2 channels, 24 or 16 bits), then seven requests.
seed fuzz_lpcm_source lpcm_51_24 '\x59\x03\x03\x43\x83\xc3\x0f\x03' 38400 "$audio/lpcm_51_24.m2ts"
seed fuzz_lpcm_source lpcm_20_16 '\x29\x01\x02\x83\x43\x03\xc1\x01' 38400 "$audio/lpcm_20_16.m2ts"
seed fuzz_lpcm_source lpcm_change '\x59\x0f\x0f\x0f\x0f\x0f\x0f\x0f' 65536 "$audio/lpcm_change.m2ts"

# The program's first compressed audio stream (or PID 0x1100 in 192-byte packets), a shift, then
# seven requests.
seed fuzz_compressed_audio ac3_51 '\x00\x00\xfc\x03\x43\x83\xc3\x0f\x03\x41' 49152 "$audio/ac3_51.ts"
seed fuzz_compressed_audio eac3_51 '\x91\x00\x00\x0f\x0f\x83\x43\x03\xc1\x01' 49152 "$audio/eac3_51.m2ts"
seed fuzz_compressed_audio mp2 '\x00\x00\x05\x01\x02\x83\x43\x03\xc1\x01' 49152 "$audio/mp2.ts"
seed fuzz_compressed_audio aac_latm '\x00\x00\x00\x0f\x0f\x0f\x83\x0f\x43\x0f' 49152 "$audio/aac_latm.ts"
seed fuzz_compressed_audio dts_51 '\x00\x00\x00\x01\x41\x81\x03\x0f\x01\x01' 65536 "$audio/dts_51.ts"
seed fuzz_compressed_audio truehd '\x91\x00\x00\x01\x41\x81\x03\x0f\x01\x01' 65536 "$audio/truehd.m2ts"

# Control byte, then a picture: motion JPEG as ffmpeg writes it, and with the AVI1 segment an
# AVI file's pictures carry, for each field order.
seed fuzz_avi1_polarity jpeg '\x00' 2048 "$dec/jpeg.mjpeg"
for polarity in 0 1 2; do
  printf "\x00\xff\xd8\xff\xe0\x00\x10AVI1\x0$polarity\x00\x00\x00\x00\x00\x00\x00\xff\xdb" \
    > "$out/fuzz_avi1_polarity/avi1_$polarity"
done

# Control byte (bit 0: the audio stream; bits 1-2: how much of each chunk is read), then an AVI
# file of some layout, cut where the seed ends. The reader takes an AVI file's JPEG as well.
seed fuzz_avi plain '\x04' 65536 "$avi/plain.avi"
seed fuzz_avi plain_audio '\x03' 65536 "$avi/plain.avi"
seed fuzz_avi records '\x02' 65536 "$avi/records.avi"
# The extension RIFF after two pictures, within the seed's bytes.
perl "$root/tests/host/fixtures/avi_rewrite.pl" "$avi/plain.avi" "$media/opendml_early.avi" avix=2 junk odd
seed fuzz_avi opendml_early '\x05' 65536 "$media/opendml_early.avi"
seed fuzz_avi fields '\x00' 65536 "$avi/fields_top_first.avi"
seed fuzz_avi pcm_u8 '\x01' 65536 "$avi/pcm_u8.avi"
seed fuzz_bitstream_reader jpeg_avi '\x03\x80' 65536 "$avi/plain.avi"

# Descriptors as users write them: UTF-8 with LF, with BOM and CRLF, and UTF-16LE.
mkdir -p "$out/fuzz_descriptor"
printf '[Video]\nfilename=clip.ts\ncodec=h264\ncontainer=TS\nframe_rate=30000/1001\nfield_type=TFF\nPAR=16:15\ncache=8\n[Audio]\nfilename=clip.ts\ncontainer=TS\nsample_rate=48000\nnum_channels=6\nbit_depth=24\n' \
  > "$out/fuzz_descriptor/ts"
printf '\xef\xbb\xbf; stereo\r\n[video]\r\nFileName = "left.264"\r\nfilename_dep=right.264\r\ncodec=mvc\r\nlayout=sbs\r\nswapLR=1\r\nnum_frames=48\r\n' \
  > "$out/fuzz_descriptor/mvc_crlf"
printf '[Video]\nfilename=a.yuv\nwidth=720\nheight=576\nframe_rate=25\nnum_frames=5\nreload=false\n[Audio]\nfilename=a.raw\nendian=big\n' |
  iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } > "$out/fuzz_descriptor/utf16"

# Inputs that once found a fault, kept so that every run starts from them.
for found in "$root"/tests/fuzz/regressions/*/*; do
  [ -f "$found" ] || continue
  program=$(basename "$(dirname "$found")")
  mkdir -p "$out/$program"
  cp "$found" "$out/$program/"
done
