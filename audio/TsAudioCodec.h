#pragma once
// Which audio a transport stream's program map table entry carries: its stream type and, for
// private data, its descriptors say which codec, and so which libavcodec decoder, reads it.

#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include "input/TsProgram.h"

namespace qivo {

class TsAudioCodec {
public:
    // Classifies one stream of a program.
    static TsAudioCodec Classify(const TsProgramStream& stream);
    // The log's name of a codec libavcodec decodes, e.g. "MP2" for the codec the MPEG audio
    // parser finds in a stream of type 0x03; "audio" for one this system does not name.
    static const char* NameOf(AVCodecID codec);

    // Any audio this system reads: LPCM or compressed.
    bool IsAudio() const { return codec_ != AV_CODEC_ID_NONE; }
    // Blu-ray LPCM, which has its own source.
    bool IsLpcm() const { return codec_ == AV_CODEC_ID_PCM_BLURAY; }
    bool IsCompressed() const { return IsAudio() && !IsLpcm(); }
    // The codec libavcodec's parser and decoder start from (MPEG audio starts as MP3, and the
    // parser tells the layer); AV_CODEC_ID_NONE when the stream is not audio this system reads.
    AVCodecID CodecId() const { return codec_; }
    // Short name for the log: "AC-3", "E-AC-3", "MPEG audio", "AAC", "DTS-HD", "LPCM", ...;
    // empty when the stream is not audio this system reads.
    const std::string& Name() const { return name_; }
    // Why the stream is not audio this system reads, naming its type and what is read; empty
    // for audio.
    const std::string& Reason() const { return reason_; }

private:
    AVCodecID codec_ = AV_CODEC_ID_NONE;
    std::string name_;
    std::string reason_;
};

}  // namespace qivo
