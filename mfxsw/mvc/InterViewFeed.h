#pragma once
// The second decoder's input for a second view that predicts from the base view. Each of the
// view's pictures is rewritten (InterViewRewriter) as it arrives and waits until the base
// picture of its access unit has been decoded; that picture is then written into the rewritten
// stream ahead of it. Packets leave in the view's decoding order.
#include "InterViewRewriter.h"
#include "mfxsw/LibavPtr.h"

#include <mfxvideo.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace mfxsw {

class InterViewFeed {
public:
    // The tag (PacketTag) a packet of an inserted picture carries, so that its picture is known
    // when the decoder gives it back; a view picture's packet carries its access unit.
    static constexpr int64_t kInsertedPicture = -2;

    // The access unit to put on the next base picture's packet.
    int64_t NextBaseUnit() { return baseUnits_++; }
    // The second view's units of the next access unit. kSkipped: a picture before the view's
    // first IDR; kRefused / kDamaged: Reason() says why.
    InterViewRewriter::Result AddSecondView(const std::vector<uint8_t>& units, bool baseInterView);
    // A base picture decoded, its access unit in its packet's tag. MFX_ERR_UNSUPPORTED
    // (Reason() says why) when it cannot be inserted.
    mfxStatus AddBasePicture(const AVFrame& frame);
    // Moves the next packet for the second decoder into `packet`, with its tag; false while
    // the next picture waits for its base picture.
    bool NextPacket(std::vector<uint8_t>& packet, int64_t& tag);
    bool Empty() const { return waiting_.empty(); }
    const std::string& Reason() const { return reason_; }

private:
    struct Waiting {
        int64_t accessUnit = 0;
        RewrittenPicture picture;
        uint32_t widthMbs = 0, heightMbs = 0;
        bool frameMbsOnly = true;
        bool baseArrived = false;
        bool insertedSent = false;
    };
    bool Insert(Waiting& waiting, const AVFrame& frame);

    InterViewRewriter rewriter_;
    std::deque<Waiting> waiting_;
    // Base pictures decoded before the second view's picture of their access unit was read.
    std::map<int64_t, FramePtr> earlyBase_;
    int64_t baseUnits_ = 0, secondUnits_ = 0;
    std::string reason_;
};

}  // namespace mfxsw
