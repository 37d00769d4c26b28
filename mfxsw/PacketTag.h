#pragma once
// A number that goes into libavcodec with a packet and comes back with the picture decoded from
// it: a kept packet's index, a base picture's access unit, the mark of an inserted picture.
// libavcodec 60 and later hand a packet's opaque field on to its picture when the decoder is
// asked to, and deprecate the picture's packet position. The libavcodec 59 of Debian 12 has no
// such request: a packet's opaque never reaches its picture there, and the time stamp is the
// application's. Its reordered_opaque would do, but is deprecated since 60 as well, so the tag
// rides in the packet's position, which comes back as the picture's pkt_pos.
#include "LibavPtr.h"

#include <cstdint>

namespace mfxsw {

class PacketTag {
public:
    // What a packet sent without a tag gives back.
    static constexpr int64_t kNone = -1;

#if LIBAVCODEC_VERSION_MAJOR >= 60
    // Before the decoder opens.
    static void Enable(AVCodecContext& context) { context.flags |= AV_CODEC_FLAG_COPY_OPAQUE; }
    static void Set(AVPacket& packet, int64_t tag) {
        packet.opaque = reinterpret_cast<void*>(static_cast<intptr_t>(tag));
    }
    static int64_t Of(const AVFrame& frame) { return reinterpret_cast<intptr_t>(frame.opaque); }
#else
    static void Enable(AVCodecContext&) {}
    static void Set(AVPacket& packet, int64_t tag) { packet.pos = tag; }
    static int64_t Of(const AVFrame& frame) { return frame.pkt_pos; }
#endif
};

}  // namespace mfxsw
