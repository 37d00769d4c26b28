#pragma once
// The DECODE component of a session on libavcodec: frames the application's byte stream into
// pictures, decodes them (with libavcodec's threads), and writes each output picture into the
// work surface of the call that produces it.
#include "DecodeOrderGate.h"
#include "Framer.h"
#include "LibavPtr.h"
#include "PacketHistory.h"
#include "SurfaceWriter.h"
#include "mvc/InterViewFeed.h"
#include "mvc/MvcViewSplitter.h"

#include <mfxvideo.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace mfxsw {

class Decoder {
public:
    // `par` must have passed VideoParamCheck::CheckInit. For video memory the allocator's
    // Alloc is asked once for the decoder's surfaces, as an SDK decoder does at Init.
    static mfxStatus Open(const mfxVideoParam& par, int threads,
                          const mfxFrameAllocator* allocator, std::unique_ptr<Decoder>& out);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // One call of MFXVideoDECODE_DecodeFrameAsync; `bs` null drains. On MFX_ERR_NONE `*out` is
    // the work surface, holding the next picture in display order.
    mfxStatus DecodeFrameAsync(mfxBitstream* bs, mfxFrameSurface1* work, mfxFrameSurface1** out);
    mfxStatus Reset(const mfxVideoParam& par);
    void GetVideoParam(mfxVideoParam& par) const;
    void GetDecodeStat(mfxDecodeStat& stat) const;

private:
    Decoder(const mfxVideoParam& par, const mfxFrameAllocator* allocator, int threads);
    // Where the stream stands. Data moves a fresh decoder to kDecoding; the end of the input
    // (no buffer, or an empty one marked EOS) to kDraining; libavcodec's last picture to
    // kDrained, after which new data starts a new stream through Reset.
    enum class Phase { kAwaitingData, kDecoding, kDraining, kDrained };

    mfxStatus OpenCodec();
    // libavcodec's decoder is open (VC-1 waits for its headers).
    bool CodecOpen() const;
    // The end of the stream has been passed to libavcodec.
    bool Ending() const { return phase_ == Phase::kDraining || phase_ == Phase::kDrained; }
    // Checks a call's buffer and starts a stream with its first data.
    mfxStatus BeginInput(const mfxBitstream& bs);
    // One step of input: a picture's bytes, the held picture, or the end of the stream.
    // MFX_ERR_MORE_DATA when the buffer has nothing more to give.
    mfxStatus FeedInput(mfxBitstream* bs);
    mfxStatus DecodeSingle(mfxBitstream* bs, mfxFrameSurface1& work, mfxFrameSurface1** out);
    void PrepareForStream(const mfxBitstream& bs);
    // MFX_ERR_MORE_DATA while the packet lacks the headers the decoder must open with.
    mfxStatus OpenWithStreamHeaders(const uint8_t* data, size_t size);
    // Takes input from the application's buffer, sending each picture it completes.
    mfxStatus Consume(mfxBitstream& bs);
    // No more input: the picture the framer holds goes first, then libavcodec's drain.
    mfxStatus EndStream();
    mfxStatus SendHeld();
    mfxStatus Send(const uint8_t* data, size_t size, int64_t pts, bool key);
    // Notes what the application says of damage in its input (an extension buffer of ours).
    void NoteInputDamage(const mfxBitstream& bs);
    // From damage on, decoding must come out the same on every run: a frame-threaded decoder
    // hands over to one on a single thread, which starts again at a keyframe of the history and
    // keeps the pictures not delivered yet. When the history cannot replay, decoding stays as
    // it is and the pictures waiting at the gate are delivered.
    mfxStatus TakeOverWithoutFrameThreads();
    bool CanTakeOver() const { return history_ && history_->CanReplay(); }
    // Sends one packet, libavcodec's answer; `position` comes back with its picture.
    int SendPacket(AVCodecContext& context, const uint8_t* data, size_t size, int64_t pts, int64_t position);
    // A decoder configured as `model` is, but with `threads` threads; not yet open.
    CodecContextPtr NewContextLike(const AVCodecContext& model, int threads) const;
    mfxStatus Deliver(mfxFrameSurface1& work, mfxFrameSurface1** out);
    mfxStatus TakeField(mfxFrameSurface1& work, mfxFrameSurface1** out);
    mfxStatus DeliverLoneField(mfxFrameSurface1** out);
    void DropLoneField();
    void DescribeOutput(mfxFrameSurface1& work) const;
    // Two views: the base view on codec_, the second, rewritten to a single-view stream, on a
    // decoder of its own. Each decoder's pictures wait in its queue, and the surfaces alternate
    // between the views of one picture time.
    mfxStatus DecodeViews(mfxBitstream* bs, mfxFrameSurface1& work, mfxFrameSurface1** out);
    mfxStatus SendViews(const uint8_t* data, size_t size, int64_t pts);
    mfxStatus CollectViews();
    mfxStatus ReceiveViewFrames(int view);
    mfxStatus NextView(mfxFrameSurface1& work, mfxFrameSurface1** out);
    mfxStatus OpenSecondCodec();
    // A second view that predicts from the base view goes to its decoder through an
    // InterViewFeed, which needs the base view's pictures.
    mfxStatus AddSecondView(const std::vector<uint8_t>& units);
    mfxStatus FeedSecondView();
    mfxStatus SendSecond(std::vector<uint8_t>& bytes, int64_t accessUnit);
    // The stream cannot be decoded; `reason` is kept for GetVideoParam.
    mfxStatus Refuse(std::string reason);

    mfxVideoParam params_;
    const mfxFrameAllocator* allocator_;
    int threads_;
    SurfaceWriter writer_;
    CodecContextPtr codec_;
    std::unique_ptr<Framer> framer_;
    PacketPtr packet_;
    FramePtr frame_;
    Phase phase_ = Phase::kAwaitingData;
    // Interlaced motion JPEG codes each field as a picture of its own; two consecutive
    // pictures fill one surface, the first on the rows the field order gives it.
    bool fieldPairs_ = false;
    bool topFieldFirst_ = true;
    mfxFrameSurface1* firstField_ = nullptr;  // holds the first field, locked by the decoder
    mfxFrameAllocResponse response_{};
    bool haveResponse_ = false;
    mfxU32 framesOut_ = 0;
    mfxU32 errors_ = 0;
    // The input time stamp last handed to the framer: the same stamp again marks more bytes
    // of the same input, whose later pictures have no time stamp of their own.
    int64_t lastInputStamp_ = AV_NOPTS_VALUE;
    // Damage: the input says it may report some; how much it has reported; that decoding takes
    // the repeatable path from the next packet on, or already does.
    bool damageReported_ = false;
    mfxU64 damageSeen_ = 0;
    bool takeOverDue_ = false;
    bool frameThreadsLeft_ = false;
    std::unique_ptr<PacketHistory> history_;
    std::deque<FramePtr> replayed_;  // pictures of the taking-over decoder waiting for delivery
    DecodeOrderGate gate_;  // the threaded decoder's pictures, until they are safe
    int openingReorderDepth_ = 0;  // the reorder depth the decoder was opened with
    bool stereo_ = false;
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
    std::string refusal_;
};

}  // namespace mfxsw
