#pragma once
// The decoder of a stereo H.264 stream's two views: the base view on the shared decoder, the
// second, rewritten to a single-view stream, on a decoder of its own. Each decoder's pictures
// wait in its queue, and the surfaces alternate between the views of one picture time.
#include "Decoder.h"
#include "mvc/InterViewFeed.h"
#include "mvc/MvcViewSplitter.h"

#include <deque>
#include <memory>
#include <vector>

namespace mfxsw {

class ViewPairDecoder : public Decoder {
public:
    // As Decoder::Open; `par` asks for two views.
    static mfxStatus Open(const mfxVideoParam& par, int threads, const mfxFrameAllocator* allocator,
                          std::unique_ptr<Decoder>& out);

private:
    ViewPairDecoder(const mfxVideoParam& par, const mfxFrameAllocator* allocator, int threads)
        : Decoder(par, allocator, threads) {}

    mfxStatus StartStream(const AVCodecContext& context) override;
    mfxStatus SendPicture(const uint8_t* data, size_t size, int64_t pts, bool key) override;
    mfxStatus InputEnded() override;
    mfxStatus Decode(mfxBitstream* bs, mfxFrameSurface1& work, mfxFrameSurface1** out) override;

    mfxStatus CollectViews();
    mfxStatus ReceiveViewFrames(int view);
    mfxStatus NextView(mfxFrameSurface1& work, mfxFrameSurface1** out);
    mfxStatus OpenSecondCodec();
    // A second view that predicts from the base view goes to its decoder through an
    // InterViewFeed, which needs the base view's pictures.
    mfxStatus AddSecondView(const std::vector<uint8_t>& units);
    mfxStatus FeedSecondView();
    mfxStatus SendSecond(std::vector<uint8_t>& bytes, int64_t accessUnit);

    std::unique_ptr<MvcViewSplitter> splitter_;
    CodecContextPtr secondCodec_;
    std::deque<FramePtr> viewFrames_[2];
    std::vector<FramePtr> spareFrames_;  // emptied queue entries, reused
    std::vector<uint8_t> viewPacket_;
    int nextView_ = 0;
    mfxU32 pairsOut_ = 0;
    mfxU64 pairTimeStamp_ = 0;
    mfxU16 pairDataFlag_ = 0;
    std::unique_ptr<InterViewFeed> interView_;
    std::vector<uint8_t> secondPacket_;
    bool baseDrained_ = false, secondDrainSent_ = false;
};

}  // namespace mfxsw
