/*
 * Deleters that let std::unique_ptr own the libavcodec context, parser, packet, frame and
 * parameter objects, each released through the library's own free or close call; the aliases below
 * are what the audio classes hold.
 */
#pragma once
// Owning pointers for the libavcodec objects the audio decoding holds.
extern "C" {
#include <libavcodec/avcodec.h>
}

#include <memory>

namespace qivo {

// The free calls take the pointer's address and null it; here that is the deleter's own copy, so
// the owner's pointer is untouched.
struct AudioCodecContextFree {
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct AudioParserClose {
    void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
};
struct AudioPacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct AudioFrameFree {
    void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct AudioParametersFree {
    void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};

using AudioCodecContextPtr = std::unique_ptr<AVCodecContext, AudioCodecContextFree>;
using AudioParserPtr = std::unique_ptr<AVCodecParserContext, AudioParserClose>;
using AudioPacketPtr = std::unique_ptr<AVPacket, AudioPacketFree>;
using AudioFramePtr = std::unique_ptr<AVFrame, AudioFrameFree>;
using AudioParametersPtr = std::unique_ptr<AVCodecParameters, AudioParametersFree>;

}  // namespace qivo
