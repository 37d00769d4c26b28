#include "ViewPairDecoder.h"

#include "PacketTag.h"

namespace mfxsw {
namespace {

// How many base pictures may wait for their second view before the base view goes alone.
constexpr size_t kMaxWaitingViews = 17;
// With inter-view prediction the second view's pictures come later still: they wait for their
// base picture, and each inserted picture lengthens the second decoder's reordering.
constexpr size_t kMaxWaitingInterView = 48;

// A view's packet is built in a vector of its own; libavcodec may read past a packet's end, so
// the vector gains zeroed padding behind the `size` bytes of the packet. False for a packet
// larger than libavcodec takes.
bool PadPacket(std::vector<uint8_t>& bytes, size_t& size) {
    if (bytes.size() > kMaxPictureBytes) return false;
    size = bytes.size();
    bytes.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    return true;
}

}  // namespace

mfxStatus ViewPairDecoder::Open(const mfxVideoParam& par, int threads, const mfxFrameAllocator* allocator,
                                std::unique_ptr<Decoder>& out) {
    std::unique_ptr<ViewPairDecoder> decoder(new ViewPairDecoder(par, allocator, threads));
    const mfxStatus status = decoder->Decoder::Open(par);
    if (status != MFX_ERR_NONE) return status;
    out = std::move(decoder);
    return MFX_ERR_NONE;
}

mfxStatus ViewPairDecoder::StartStream(const AVCodecContext& context) {
    CodecContextPtr second = NewCodecContext(*context.codec, Threads());
    if (!second) return MFX_ERR_MEMORY_ALLOC;
    secondCodec_ = std::move(second);
    splitter_ = std::make_unique<MvcViewSplitter>();
    for (auto& queue : viewFrames_) queue.clear();
    nextView_ = 0;
    interView_.reset();
    baseDrained_ = secondDrainSent_ = false;
    return MFX_ERR_NONE;
}

mfxStatus ViewPairDecoder::InputEnded() {
    // A rewritten second view drains once the base view has given its last picture.
    if (secondCodec_ && avcodec_is_open(secondCodec_.get()) && !interView_)
        avcodec_send_packet(secondCodec_.get(), nullptr);
    return CollectViews();
}

mfxStatus ViewPairDecoder::Decode(mfxBitstream* bs, mfxFrameSurface1& work, mfxFrameSurface1** out) {
    for (;;) {
        mfxStatus status = NextView(work, out);
        if (status != MFX_ERR_MORE_DATA) return status;
        if (Ending()) {
            SetDrained();
            return MFX_ERR_MORE_DATA;
        }
        status = FeedInput(bs);
        if (status != MFX_ERR_NONE) return status;
    }
}

mfxStatus ViewPairDecoder::OpenSecondCodec() {
    AVCodecContext* context = secondCodec_.get();
    if (avcodec_is_open(context)) return MFX_ERR_NONE;
    // The second view's pictures wait for display as long as the base view's do; a rewritten
    // view states its own reordering.
    if (!splitter_->InterView()) context->has_b_frames = Codec()->has_b_frames;
    int result = avcodec_open2(context, context->codec, nullptr);
    if (result == AVERROR(ENOMEM)) return MFX_ERR_MEMORY_ALLOC;
    if (result < 0) return MFX_ERR_UNSUPPORTED;
    return MFX_ERR_NONE;
}

mfxStatus ViewPairDecoder::SendPicture(const uint8_t* data, size_t size, int64_t pts, bool) {
    switch (splitter_->Split(data, size)) {
        case MvcViewSplitter::Result::kUnsupported: return Refuse(splitter_->Reason());
        case MvcViewSplitter::Result::kDamaged: CountError(); break;
        case MvcViewSplitter::Result::kOk: break;
    }
    if (splitter_->InterView() && !interView_) interView_ = std::make_unique<InterViewFeed>();
    for (int view = 0; view < 2; ++view) while (splitter_->TakePicture(view, viewPacket_)) {
        if (view == 1 && splitter_->InterView()) {
            const mfxStatus status = AddSecondView(viewPacket_);
            viewPacket_.clear();
            if (status != MFX_ERR_NONE) return status;
            continue;
        }
        AVCodecContext* context = view == 0 ? Codec() : secondCodec_.get();
        if (view == 1) {
            const mfxStatus status = OpenSecondCodec();
            if (status != MFX_ERR_NONE) return status;
        }
        size_t bytes = 0;
        if (!PadPacket(viewPacket_, bytes)) return MFX_ERR_UNSUPPORTED;
        // The base picture's access unit comes back with its picture: the second view's picture
        // of that unit waits for it.
        const int64_t unit = view == 0 && interView_ ? interView_->NextBaseUnit() : PacketTag::kNone;
        const int result = SendPacket(*context, viewPacket_.data(), bytes, pts, unit);
        viewPacket_.clear();
        if (result == AVERROR(ENOMEM)) return MFX_ERR_MEMORY_ALLOC;
        if (result < 0) CountError();
    }
    // Every picture is taken out at once, so neither decoder ever has output waiting when the
    // next packet arrives, and the two stay in step.
    return CollectViews();
}

mfxStatus ViewPairDecoder::CollectViews() {
    mfxStatus status = ReceiveViewFrames(0);
    if (status != MFX_ERR_NONE || !secondCodec_) return status;
    if (interView_) {
        if ((status = FeedSecondView()) != MFX_ERR_NONE) return status;
        if (baseDrained_ && interView_->Empty() && Ending() && !secondDrainSent_ &&
            avcodec_is_open(secondCodec_.get())) {
            avcodec_send_packet(secondCodec_.get(), nullptr);
            secondDrainSent_ = true;
        }
    }
    return ReceiveViewFrames(1);
}

mfxStatus ViewPairDecoder::ReceiveViewFrames(int view) {
    AVCodecContext* context = view == 0 ? Codec() : secondCodec_.get();
    if (!context || !avcodec_is_open(context)) return MFX_ERR_NONE;
    for (;;) {
        FramePtr frame;
        if (spareFrames_.empty()) {
            frame.reset(av_frame_alloc());
            if (!frame) return MFX_ERR_MEMORY_ALLOC;
        } else {
            frame = std::move(spareFrames_.back());
            spareFrames_.pop_back();
        }
        const int received = avcodec_receive_frame(context, frame.get());
        if (received == 0) {
            mfxStatus status = MFX_ERR_NONE;
            if (interView_ && view == 0) status = interView_->AddBasePicture(*frame);
            if (status == MFX_ERR_UNSUPPORTED) status = Refuse(interView_->Reason());
            if (status != MFX_ERR_NONE ||
                (interView_ && view == 1 && PacketTag::Of(*frame) == InterViewFeed::kInsertedPicture)) {
                av_frame_unref(frame.get());
                spareFrames_.push_back(std::move(frame));
                if (status != MFX_ERR_NONE) return status;
                continue;
            }
            viewFrames_[view].push_back(std::move(frame));
            continue;
        }
        spareFrames_.push_back(std::move(frame));
        if (received == AVERROR_EOF) {
            if (view == 0) baseDrained_ = true;
            break;
        }
        if (received == AVERROR(EAGAIN)) break;
        if (received == AVERROR(ENOMEM)) return MFX_ERR_MEMORY_ALLOC;
        CountError();
    }
    return MFX_ERR_NONE;
}

mfxStatus ViewPairDecoder::AddSecondView(const std::vector<uint8_t>& units) {
    switch (interView_->AddSecondView(units, splitter_->BaseInterView())) {
        case InterViewRewriter::Result::kSkipped: CountError(); return MFX_ERR_NONE;
        case InterViewRewriter::Result::kRefused:
        case InterViewRewriter::Result::kDamaged: return Refuse(interView_->Reason());
        case InterViewRewriter::Result::kNoPicture:
        case InterViewRewriter::Result::kPicture: break;
    }
    return FeedSecondView();
}

mfxStatus ViewPairDecoder::FeedSecondView() {
    int64_t tag = 0;
    while (interView_->NextPacket(secondPacket_, tag)) {
        mfxStatus status = OpenSecondCodec();
        if (status == MFX_ERR_NONE) status = SendSecond(secondPacket_, tag);
        secondPacket_.clear();
        if (status != MFX_ERR_NONE) return status;
    }
    return MFX_ERR_NONE;
}

mfxStatus ViewPairDecoder::SendSecond(std::vector<uint8_t>& bytes, int64_t accessUnit) {
    if (bytes.empty()) return MFX_ERR_NONE;
    size_t size = 0;
    if (!PadPacket(bytes, size)) return MFX_ERR_UNSUPPORTED;
    int result = SendPacket(*secondCodec_, bytes.data(), size, AV_NOPTS_VALUE, accessUnit);
    // A decoder with a picture to give takes nothing until it is taken.
    for (int tries = 0; result == AVERROR(EAGAIN) && tries < 2; ++tries) {
        const mfxStatus status = ReceiveViewFrames(1);
        if (status != MFX_ERR_NONE) return status;
        result = SendPacket(*secondCodec_, bytes.data(), size, AV_NOPTS_VALUE, accessUnit);
    }
    if (result == AVERROR(ENOMEM)) return MFX_ERR_MEMORY_ALLOC;
    if (result < 0) CountError();
    // Every send is followed by taking what is ready, as libavcodec's own tools do: with two
    // packets sent back to back, its H.264 decoder was seen to lose the last picture at the drain.
    return ReceiveViewFrames(1);
}

mfxStatus ViewPairDecoder::NextView(mfxFrameSurface1& work, mfxFrameSurface1** out) {
    // A stream whose second view stops (or never starts) must not hold the base view's
    // pictures without bound: past a DPB's worth of waiting pictures, the base view goes alone.
    const size_t maxWaiting = interView_ ? kMaxWaitingInterView : kMaxWaitingViews;
    if (nextView_ == 1 && viewFrames_[1].empty() &&
        (Ending() || viewFrames_[0].size() > maxWaiting)) {
        nextView_ = 0;
        ++pairsOut_;
    }
    if (nextView_ == 0 && viewFrames_[0].empty() && Ending() && !viewFrames_[1].empty())
        nextView_ = 1;
    std::deque<FramePtr>& queue = viewFrames_[nextView_];
    if (queue.empty()) return MFX_ERR_MORE_DATA;
    std::swap(Picture(), queue.front());
    spareFrames_.push_back(std::move(queue.front()));
    queue.pop_front();
    const int view = nextView_;
    mfxStatus status = Deliver(work, out);
    if (status != MFX_ERR_NONE) return status;
    mfxFrameSurface1& s = **out;
    s.Info.FrameId.ViewId = splitter_->ViewId(view);
    s.Data.FrameOrder = pairsOut_;
    // Both views of a picture time carry the base view's time stamp.
    if (view == 0) {
        pairTimeStamp_ = s.Data.TimeStamp;
        pairDataFlag_ = s.Data.DataFlag;
        nextView_ = 1;
    } else {
        s.Data.TimeStamp = pairTimeStamp_;
        s.Data.DataFlag = pairDataFlag_;
        nextView_ = 0;
        ++pairsOut_;
    }
    return MFX_ERR_NONE;
}

}  // namespace mfxsw
