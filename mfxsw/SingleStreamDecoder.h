#pragma once
// The decoder of one stream: its pictures go out as libavcodec gives them. Interlaced motion
// JPEG codes each field as a picture of its own; two consecutive pictures fill one surface.
// Where the input reports damage, a frame-threaded decoder's pictures wait until they are known
// to be undamaged, and from damage on a one-thread decoder takes over, so that decoding comes
// out the same on every run.
#include "DecodeOrderGate.h"
#include "Decoder.h"
#include "PacketHistory.h"

#include <deque>
#include <memory>

namespace mfxsw {

class SingleStreamDecoder : public Decoder {
public:
    // As Decoder::Open.
    static mfxStatus Open(const mfxVideoParam& par, int threads, const mfxFrameAllocator* allocator,
                          std::unique_ptr<Decoder>& out);
    ~SingleStreamDecoder() override;

private:
    SingleStreamDecoder(const mfxVideoParam& par, const mfxFrameAllocator* allocator, int threads)
        : Decoder(par, allocator, threads) {}

    mfxStatus StartStream(const AVCodecContext& context) override;
    void CloseStream() override { DropLoneField(); }
    void CodecOpened() override;
    mfxStatus SendPicture(const uint8_t* data, size_t size, int64_t pts, bool key) override;
    mfxStatus Decode(mfxBitstream* bs, mfxFrameSurface1& work, mfxFrameSurface1** out) override;

    // Notes what the application says of damage in its input (an extension buffer of ours).
    void NoteInputDamage(const mfxBitstream& bs);
    // From damage on, decoding must come out the same on every run: a frame-threaded decoder
    // hands over to one on a single thread, which starts again at a keyframe of the history and
    // keeps the pictures not delivered yet. When the history cannot replay, decoding stays as
    // it is and the pictures waiting at the gate are delivered.
    mfxStatus TakeOverWithoutFrameThreads();
    bool CanTakeOver() const { return history_ && history_->CanReplay(); }
    // A decoder configured as `model` is, but with `threads` threads; not yet open.
    CodecContextPtr NewContextLike(const AVCodecContext& model, int threads) const;
    // Delivers the picture, noting it in the history.
    mfxStatus DeliverPicture(mfxFrameSurface1& work, mfxFrameSurface1** out);
    mfxStatus TakeField(mfxFrameSurface1& work, mfxFrameSurface1** out);
    mfxStatus DeliverLoneField(mfxFrameSurface1** out);
    void DropLoneField();

    // Interlaced motion JPEG: two consecutive pictures fill one surface, the first on the rows
    // the field order gives it.
    bool fieldPairs_ = false;
    bool topFieldFirst_ = true;
    mfxFrameSurface1* firstField_ = nullptr;  // holds the first field, locked by the decoder
    // Damage: the input says it may report some; how much it has reported; that decoding takes
    // the repeatable path from the next packet on, or already does.
    bool damageReported_ = false;
    mfxU64 damageSeen_ = 0;
    bool takeOverDue_ = false;
    bool frameThreadsLeft_ = false;
    std::unique_ptr<PacketHistory> history_;
    std::deque<FramePtr> replayed_;  // pictures of the taking-over decoder waiting for delivery
    DecodeOrderGate gate_;  // the threaded decoder's pictures, until they are safe
};

}  // namespace mfxsw
