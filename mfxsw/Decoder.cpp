#include "Decoder.h"

#include "AvcHeaderParser.h"
#include "ExtBuffers.h"
#include "JpegFramer.h"
#include "ParserFramer.h"
#include "StartCode.h"
#include "SyncPoints.h"
#include "VideoParamCheck.h"

#include <mfxjpeg.h>
#include <mfxswdamage.h>
#include <mfxswrefusal.h>

#include <algorithm>
#include <cstring>

namespace mfxsw {
namespace {

// How many base pictures may wait for their second view before the base view goes alone.
constexpr size_t kMaxWaitingViews = 17;
// With inter-view prediction the second view's pictures come later still: they wait for their
// base picture, and each inserted picture lengthens the second decoder's reordering.
constexpr size_t kMaxWaitingInterView = 48;

AVCodecID CodecIdOf(mfxU32 codec) {
    switch (codec) {
        case MFX_CODEC_AVC: return AV_CODEC_ID_H264;
        case MFX_CODEC_MPEG2: return AV_CODEC_ID_MPEG2VIDEO;
        case MFX_CODEC_VC1: return AV_CODEC_ID_VC1;
        case MFX_CODEC_JPEG: return AV_CODEC_ID_MJPEG;
        default: return AV_CODEC_ID_NONE;
    }
}

}  // namespace

Decoder::Decoder(const mfxVideoParam& par, const mfxFrameAllocator* allocator, int threads)
    : params_(par), allocator_(allocator), threads_(threads), writer_(allocator) {
    mfxU16 fields = par.mfx.FrameInfo.PicStruct & (MFX_PICSTRUCT_FIELD_TFF | MFX_PICSTRUCT_FIELD_BFF);
    fieldPairs_ = par.mfx.CodecId == MFX_CODEC_JPEG && fields != 0;
    topFieldFirst_ = fields != MFX_PICSTRUCT_FIELD_BFF;
    stereo_ = VideoParamCheck::DecodedViews(par) == 2;
    // Extension buffers belong to the application and may be gone after Init.
    params_.ExtParam = nullptr;
    params_.NumExtParam = 0;
}

Decoder::~Decoder() {
    DropLoneField();
    if (haveResponse_) allocator_->Free(allocator_->pthis, &response_);
}

mfxStatus Decoder::Open(const mfxVideoParam& par, int threads, const mfxFrameAllocator* allocator,
                        std::unique_ptr<Decoder>& out) {
    std::unique_ptr<Decoder> decoder(new Decoder(par, allocator, threads));
    mfxStatus status = decoder->OpenCodec();
    if (status != MFX_ERR_NONE) return status;
    if (VideoParamCheck::OutPattern(par) == MFX_IOPATTERN_OUT_VIDEO_MEMORY) {
        mfxFrameAllocRequest request{};
        VideoParamCheck::QueryIOSurf(par, request);
        if (allocator->Alloc(allocator->pthis, &request, &decoder->response_) != MFX_ERR_NONE)
            return MFX_ERR_MEMORY_ALLOC;
        decoder->haveResponse_ = true;
    }
    out = std::move(decoder);
    return MFX_ERR_NONE;
}

mfxStatus Decoder::OpenCodec() {
    AVCodecID id = CodecIdOf(params_.mfx.CodecId);
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec) return MFX_ERR_UNSUPPORTED;
    CodecContextPtr context(avcodec_alloc_context3(codec));
    // Motion JPEG is framed by its own markers: libavcodec's parser ends a picture only when
    // the next one starts, which leaves the last picture of a buffer undecided.
    std::unique_ptr<Framer> framer;
    if (id == AV_CODEC_ID_MJPEG) framer = std::make_unique<JpegFramer>();
    else framer = ParserFramer::Create(*codec);
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!context || !framer || !packet || !frame) return MFX_ERR_MEMORY_ALLOC;
    context->thread_count = threads_;
    context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    // The surface receives the whole decoded picture and the crop window describes the visible
    // part, as SDK surfaces do; libavcodec's own cropping could only move the left edge to an
    // aligned column.
    context->apply_cropping = 0;
    // Damaged pictures are reported through Corrupted and the decode statistics; libavcodec's
    // own messages would land on the host's standard error, so they are moved to debug level
    // for these contexts only (the process-wide level stays the application's).
    context->log_level_offset = AV_LOG_DEBUG - AV_LOG_ERROR;
    // libavcodec's decoder opens with the first picture: what it must know beforehand (the
    // VC-1 sequence header and entry point, the H.264 reorder depth) comes from the stream.
    if (stereo_) {
        CodecContextPtr second(avcodec_alloc_context3(codec));
        if (!second) return MFX_ERR_MEMORY_ALLOC;
        second->thread_count = threads_;
        second->thread_type = context->thread_type;
        second->apply_cropping = 0;
        second->log_level_offset = context->log_level_offset;
        secondCodec_ = std::move(second);
        splitter_ = std::make_unique<MvcViewSplitter>();
        for (auto& queue : viewFrames_) queue.clear();
        nextView_ = 0;
        interView_.reset();
        baseDrained_ = secondDrainSent_ = false;
        refusal_.clear();
    }
    codec_ = std::move(context);
    framer_ = std::move(framer);
    packet_ = std::move(packet);
    frame_ = std::move(frame);
    phase_ = Phase::kAwaitingData;
    lastInputStamp_ = AV_NOPTS_VALUE;
    damageReported_ = takeOverDue_ = frameThreadsLeft_ = false;
    damageSeen_ = 0;
    openingReorderDepth_ = 0;
    history_.reset();
    replayed_.clear();
    gate_.Clear();
    return MFX_ERR_NONE;
}

bool Decoder::CodecOpen() const { return codec_ && avcodec_is_open(codec_.get()); }

void Decoder::PrepareForStream(const mfxBitstream& bs) {
    phase_ = Phase::kDecoding;
    if (params_.mfx.CodecId != MFX_CODEC_AVC || CodecOpen()) return;
    // Without a stated reorder depth libavcodec learns it while decoding and drops the pictures
    // it has already passed; a conforming decoder holds as many as the level's DPB, so do that.
    HeaderSearch search = AvcHeaderParser::Search(bs.Data + bs.DataOffset, bs.DataLength, true, false);
    if (search.result == HeaderSearch::Result::kFound && search.header.unstatedReorderDepth)
        codec_->has_b_frames = search.header.unstatedReorderDepth;
    openingReorderDepth_ = codec_->has_b_frames;
}

mfxStatus Decoder::OpenWithStreamHeaders(const uint8_t* data, size_t size) {
    if (codec_->codec_id == AV_CODEC_ID_VC1) {
        constexpr uint8_t kVc1Sequence = 0x0F, kVc1Field = 0x0C, kVc1Frame = 0x0D;
        size_t length = size;
        size_t headersEnd = length;
        bool sequence = false;
        for (size_t pos = FindStartCode(data, length, 0); pos != kNoStartCode && pos + 3 < length;
             pos = FindStartCode(data, length, pos + 3)) {
            uint8_t code = data[pos + 3];
            if (code == kVc1Sequence) sequence = true;
            if (code == kVc1Frame || code == kVc1Field) {
                headersEnd = pos;
                break;
            }
        }
        // Pictures before the first sequence header cannot be decoded; wait for it.
        if (!sequence) return MFX_ERR_MORE_DATA;
        auto* extradata =
            static_cast<uint8_t*>(av_mallocz(headersEnd + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!extradata) return MFX_ERR_MEMORY_ALLOC;
        std::memcpy(extradata, data, headersEnd);
        av_freep(&codec_->extradata);
        codec_->extradata = extradata;
        codec_->extradata_size = static_cast<int>(headersEnd);
    }
    int result = avcodec_open2(codec_.get(), codec_->codec, nullptr);
    if (result == AVERROR(ENOMEM)) return MFX_ERR_MEMORY_ALLOC;
    if (result < 0) return MFX_ERR_UNSUPPORTED;
    return MFX_ERR_NONE;
}

mfxStatus Decoder::Send(const uint8_t* data, size_t size, int64_t pts, bool key) {
    if (size > kMaxPictureBytes) return MFX_ERR_UNSUPPORTED;
    if (!CodecOpen()) {
        mfxStatus status = OpenWithStreamHeaders(data, size);
        if (status == MFX_ERR_MORE_DATA) {
            ++errors_;
            return MFX_ERR_NONE;
        }
        if (status != MFX_ERR_NONE) return status;
        // libavcodec's threads conceal damage differently from run to run: frame threads hand
        // rows of a picture on before its concealment is done, and slice threads mark the
        // damaged area in whatever order they meet it.
        if (damageReported_ && !stereo_ && !fieldPairs_ && codec_->active_thread_type != 0 && codec_->thread_count > 1)
            history_ = std::make_unique<PacketHistory>(2 * (static_cast<size_t>(codec_->thread_count) + 16));
    }
    if (stereo_) return SendViews(data, size, pts);
    if (takeOverDue_) {
        takeOverDue_ = false;
        if (const mfxStatus status = TakeOverWithoutFrameThreads(); status != MFX_ERR_NONE) return status;
    }
    int64_t index = -1;
    if (history_ && (index = history_->Add(data, size, pts, key)) < 0) history_.reset();
    const int result = SendPacket(*codec_, data, size, pts, index);
    if (result == AVERROR(ENOMEM)) return MFX_ERR_MEMORY_ALLOC;
    // A picture libavcodec cannot decode is skipped, as the SDK skips slices it cannot use.
    if (result < 0) ++errors_;
    return MFX_ERR_NONE;
}

int Decoder::SendPacket(AVCodecContext& context, const uint8_t* data, size_t size, int64_t pts, int64_t position) {
    packet_->data = const_cast<uint8_t*>(data);
    packet_->size = static_cast<int>(size);
    packet_->pts = pts;
    packet_->dts = AV_NOPTS_VALUE;
    packet_->pos = position;
    const int result = avcodec_send_packet(&context, packet_.get());
    packet_->data = nullptr;
    packet_->size = 0;
    packet_->pos = -1;
    return result;
}

void Decoder::NoteInputDamage(const mfxBitstream& bs) {
    const auto* damage = FindExtBuffer<const mfxExtSwInputDamage>(bs, MFX_EXTBUFF_SW_INPUT_DAMAGE);
    if (!damage) return;
    damageReported_ = true;
    if (damage->DamageCount > damageSeen_ && !frameThreadsLeft_) takeOverDue_ = true;
    damageSeen_ = std::max(damageSeen_, damage->DamageCount);
}

CodecContextPtr Decoder::NewContextLike(const AVCodecContext& model, int threads) const {
    CodecContextPtr context(avcodec_alloc_context3(model.codec));
    if (!context) return nullptr;
    context->thread_count = threads;
    context->thread_type = model.thread_type;
    context->apply_cropping = 0;
    context->log_level_offset = model.log_level_offset;
    // As a decoder opened afresh, so that it decodes as one started there would.
    context->has_b_frames = openingReorderDepth_;
    if (model.extradata_size > 0) {
        context->extradata = static_cast<uint8_t*>(av_mallocz(model.extradata_size + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!context->extradata) return nullptr;
        std::memcpy(context->extradata, model.extradata, model.extradata_size);
        context->extradata_size = model.extradata_size;
    }
    return context;
}

mfxStatus Decoder::TakeOverWithoutFrameThreads() {
    frameThreadsLeft_ = true;
    if (!CanTakeOver()) {
        // Decoding stays as it is; the pictures waiting at the gate go out as they are.
        history_.reset();
        for (FramePtr frame(av_frame_alloc()); frame && gate_.TakeReady(frame, true); frame.reset(av_frame_alloc()))
            replayed_.push_back(std::move(frame));
        return gate_.Empty() ? MFX_ERR_NONE : MFX_ERR_MEMORY_ALLOC;
    }
    gate_.Clear();  // not delivered: the new decoder gives them again
    CodecContextPtr next = NewContextLike(*codec_, 1);
    if (!next) return MFX_ERR_MEMORY_ALLOC;
    int result = avcodec_open2(next.get(), next->codec, nullptr);
    if (result == AVERROR(ENOMEM)) return MFX_ERR_MEMORY_ALLOC;
    if (result < 0) return MFX_ERR_UNSUPPORTED;
    for (size_t i = 0; i < history_->Size(); ++i) {
        const PacketHistory::Packet kept = (*history_)[i];
        if (SendPacket(*next, kept.data, kept.size, kept.pts, kept.index) == AVERROR(ENOMEM)) return MFX_ERR_MEMORY_ALLOC;
        for (;;) {
            FramePtr frame(av_frame_alloc());
            if (!frame) return MFX_ERR_MEMORY_ALLOC;
            result = avcodec_receive_frame(next.get(), frame.get());
            if (result == AVERROR(ENOMEM)) return MFX_ERR_MEMORY_ALLOC;
            if (result < 0) break;
            if (!history_->WasDelivered(frame->pkt_pos)) replayed_.push_back(std::move(frame));
        }
    }
    // The frame-threaded decoder's pictures in flight are dropped with it: the new one has
    // given them again, or will.
    codec_ = std::move(next);
    history_.reset();
    return MFX_ERR_NONE;
}

mfxStatus Decoder::SendHeld() {
    FramedPicture picture;
    if (!framer_->Flush(picture)) return MFX_ERR_NONE;
    return Send(picture.data, picture.size, picture.pts, picture.key);
}

mfxStatus Decoder::EndStream() {
    if (framer_->Holds()) return SendHeld();
    if (Ending()) return MFX_ERR_MORE_DATA;
    if (CodecOpen()) avcodec_send_packet(codec_.get(), nullptr);
    // A rewritten second view drains once the base view has given its last picture.
    if (secondCodec_ && avcodec_is_open(secondCodec_.get()) && !interView_)
        avcodec_send_packet(secondCodec_.get(), nullptr);
    phase_ = Phase::kDraining;
    return stereo_ ? CollectViews() : MFX_ERR_NONE;
}

mfxStatus Decoder::Consume(mfxBitstream& bs) {
    const uint8_t* data = bs.Data + bs.DataOffset;
    int64_t pts = bs.TimeStamp == static_cast<mfxU64>(MFX_TIMESTAMP_UNKNOWN) ? AV_NOPTS_VALUE
                                                                             : static_cast<int64_t>(bs.TimeStamp);
    // A time stamp belongs to the first byte of the input it came with; an application that
    // calls again with the rest of that input leaves it in place.
    if (pts == lastInputStamp_)
        pts = AV_NOPTS_VALUE;
    else
        lastInputStamp_ = pts;
    // A buffer marked complete is one picture (or field pair) that ends with the buffer, so it
    // goes to libavcodec as it is, after anything an earlier buffer left unfinished. JPEG
    // pictures end at their own markers, which also split a pair of fields.
    if ((bs.DataFlag & MFX_BITSTREAM_COMPLETE_FRAME) && params_.mfx.CodecId != MFX_CODEC_JPEG) {
        if (framer_->Holds()) return SendHeld();
        mfxStatus status = Send(data, bs.DataLength, pts, false);
        if (status == MFX_ERR_NONE) {
            bs.DataOffset += bs.DataLength;
            bs.DataLength = 0;
        }
        return status;
    }
    FramedPicture picture;
    const size_t taken = framer_->Take(data, bs.DataLength, pts, picture);
    // A framer takes bytes or gives a picture on every call, unless memory runs out.
    if (taken == 0 && picture.size == 0) return MFX_ERR_MEMORY_ALLOC;
    bs.DataOffset += static_cast<mfxU32>(taken);
    bs.DataLength -= static_cast<mfxU32>(taken);
    return picture.size ? Send(picture.data, picture.size, picture.pts, picture.key) : MFX_ERR_NONE;
}

mfxStatus Decoder::DecodeFrameAsync(mfxBitstream* bs, mfxFrameSurface1* work,
                                    mfxFrameSurface1** out) {
    if (!codec_) return MFX_ERR_NOT_INITIALIZED;  // a failed Reset left no decoder behind
    if (!work) return MFX_ERR_NULL_PTR;
    mfxStatus status = writer_.CheckWorkSurface(*work, params_.mfx.FrameInfo);
    if (status != MFX_ERR_NONE) return status;
    if (work->Data.Locked) return MFX_ERR_MORE_SURFACE;
    if (bs && (status = BeginInput(*bs)) != MFX_ERR_NONE) return status;
    if (bs) NoteInputDamage(*bs);
    return stereo_ ? DecodeViews(bs, *work, out) : DecodeSingle(bs, *work, out);
}

mfxStatus Decoder::BeginInput(const mfxBitstream& bs) {
    if (!bs.Data && bs.DataLength) return MFX_ERR_NULL_PTR;
    if (!bs.DataLength) return MFX_ERR_NONE;
    if (phase_ == Phase::kDrained) {
        // New data after a completed drain starts a new stream.
        const mfxStatus status = Reset(params_);
        if (status != MFX_ERR_NONE) return status;
    }
    if (phase_ == Phase::kAwaitingData) PrepareForStream(bs);
    return MFX_ERR_NONE;
}

mfxStatus Decoder::FeedInput(mfxBitstream* bs) {
    // "More data" is answered only once every byte of the buffer has been taken, so a client
    // that then empties it loses nothing.
    if (!bs || (bs->DataLength == 0 && (bs->DataFlag & MFX_BITSTREAM_EOS))) return EndStream();
    if (bs->DataLength > 0) return Consume(*bs);
    // The last picture of a complete buffer needs no following start code or marker.
    if ((bs->DataFlag & MFX_BITSTREAM_COMPLETE_FRAME) && framer_->Holds()) return SendHeld();
    return MFX_ERR_MORE_DATA;
}

mfxStatus Decoder::DecodeSingle(mfxBitstream* bs, mfxFrameSurface1& work, mfxFrameSurface1** out) {
    for (;;) {
        // Pictures a taking-over decoder gave again come before anything it decodes next.
        if (!replayed_.empty()) {
            std::swap(frame_, replayed_.front());
            replayed_.pop_front();
            return Deliver(work, out);
        }
        const int received = CodecOpen() ? avcodec_receive_frame(codec_.get(), frame_.get())
                                         : (Ending() ? AVERROR_EOF : AVERROR(EAGAIN));
        if (received == 0) {
            if (history_) {
                // Damage no container reported shows first as a concealed picture: it, and what
                // follows, come from the one-thread decoder instead. Pictures wait at the gate
                // until the ones decoded before them have come out undamaged.
                const bool damaged = frame_->decode_error_flags || (frame_->flags & AV_FRAME_FLAG_CORRUPT);
                if (damaged && CanTakeOver()) {
                    av_frame_unref(frame_.get());
                    if (const mfxStatus status = TakeOverWithoutFrameThreads(); status != MFX_ERR_NONE) return status;
                    continue;
                }
                if (!gate_.Add(frame_)) return MFX_ERR_MEMORY_ALLOC;
                if (damaged) {
                    // No keyframe to start again from: the pictures go out as they are.
                    if (const mfxStatus status = TakeOverWithoutFrameThreads(); status != MFX_ERR_NONE) return status;
                    continue;
                }
                if (!gate_.TakeReady(frame_)) continue;
            }
            if (!fieldPairs_) return Deliver(work, out);
            const mfxStatus status = TakeField(work, out);
            if (status == MFX_ERR_MORE_DATA) continue;
            return status;
        }
        if (received == AVERROR_EOF) {
            if (gate_.TakeReady(frame_, true)) return Deliver(work, out);
            phase_ = Phase::kDrained;
            if (firstField_) return DeliverLoneField(out);
            return MFX_ERR_MORE_DATA;
        }
        if (received != AVERROR(EAGAIN)) {
            if (received == AVERROR(ENOMEM)) return MFX_ERR_MEMORY_ALLOC;
            ++errors_;
            continue;
        }
        // libavcodec takes input only once it has no output waiting, so every send follows a
        // receive that answered EAGAIN.
        const mfxStatus status = FeedInput(bs);
        if (status != MFX_ERR_NONE) return status;
    }
}

mfxStatus Decoder::DecodeViews(mfxBitstream* bs, mfxFrameSurface1& work,
                               mfxFrameSurface1** out) {
    for (;;) {
        mfxStatus status = NextView(work, out);
        if (status != MFX_ERR_MORE_DATA) return status;
        if (Ending()) {
            phase_ = Phase::kDrained;
            return MFX_ERR_MORE_DATA;
        }
        status = FeedInput(bs);
        if (status != MFX_ERR_NONE) return status;
    }
}

mfxStatus Decoder::Refuse(std::string reason) {
    refusal_ = std::move(reason);
    return MFX_ERR_UNSUPPORTED;
}

mfxStatus Decoder::OpenSecondCodec() {
    AVCodecContext* context = secondCodec_.get();
    if (avcodec_is_open(context)) return MFX_ERR_NONE;
    // The second view's pictures wait for display as long as the base view's do; a rewritten
    // view states its own reordering.
    if (!splitter_->InterView()) context->has_b_frames = codec_->has_b_frames;
    int result = avcodec_open2(context, context->codec, nullptr);
    if (result == AVERROR(ENOMEM)) return MFX_ERR_MEMORY_ALLOC;
    if (result < 0) return MFX_ERR_UNSUPPORTED;
    return MFX_ERR_NONE;
}

mfxStatus Decoder::SendViews(const uint8_t* data, size_t size, int64_t pts) {
    switch (splitter_->Split(data, size)) {
        case MvcViewSplitter::Result::kUnsupported: return Refuse(splitter_->Reason());
        case MvcViewSplitter::Result::kDamaged: ++errors_; break;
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
        AVCodecContext* context = view == 0 ? codec_.get() : secondCodec_.get();
        if (view == 1) {
            const mfxStatus status = OpenSecondCodec();
            if (status != MFX_ERR_NONE) return status;
        }
        if (viewPacket_.size() > kMaxPictureBytes) return MFX_ERR_UNSUPPORTED;
        const size_t bytes = viewPacket_.size();
        viewPacket_.resize(bytes + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        // The base picture's access unit comes back with its picture: the second view's picture
        // of that unit waits for it.
        const int64_t unit = view == 0 && interView_ ? interView_->NextBaseUnit() : -1;
        const int result = SendPacket(*context, viewPacket_.data(), bytes, pts, unit);
        viewPacket_.clear();
        if (result == AVERROR(ENOMEM)) return MFX_ERR_MEMORY_ALLOC;
        if (result < 0) ++errors_;
    }
    // Every picture is taken out at once, so neither decoder ever has output waiting when the
    // next packet arrives, and the two stay in step.
    return CollectViews();
}

mfxStatus Decoder::CollectViews() {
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

mfxStatus Decoder::ReceiveViewFrames(int view) {
    AVCodecContext* context = view == 0 ? codec_.get() : secondCodec_.get();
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
                (interView_ && view == 1 && frame->pkt_pos == InterViewFeed::kInsertedPicture)) {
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
        ++errors_;
    }
    return MFX_ERR_NONE;
}

mfxStatus Decoder::AddSecondView(const std::vector<uint8_t>& units) {
    switch (interView_->AddSecondView(units, splitter_->BaseInterView())) {
        case InterViewRewriter::Result::kSkipped: ++errors_; return MFX_ERR_NONE;
        case InterViewRewriter::Result::kRefused:
        case InterViewRewriter::Result::kDamaged: return Refuse(interView_->Reason());
        case InterViewRewriter::Result::kNoPicture:
        case InterViewRewriter::Result::kPicture: break;
    }
    return FeedSecondView();
}

mfxStatus Decoder::FeedSecondView() {
    int64_t position = 0;
    while (interView_->NextPacket(secondPacket_, position)) {
        mfxStatus status = OpenSecondCodec();
        if (status == MFX_ERR_NONE) status = SendSecond(secondPacket_, position);
        secondPacket_.clear();
        if (status != MFX_ERR_NONE) return status;
    }
    return MFX_ERR_NONE;
}

mfxStatus Decoder::SendSecond(std::vector<uint8_t>& bytes, int64_t accessUnit) {
    if (bytes.empty()) return MFX_ERR_NONE;
    if (bytes.size() > kMaxPictureBytes) return MFX_ERR_UNSUPPORTED;
    const size_t size = bytes.size();
    bytes.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    int result = SendPacket(*secondCodec_, bytes.data(), size, AV_NOPTS_VALUE, accessUnit);
    // A decoder with a picture to give takes nothing until it is taken.
    for (int tries = 0; result == AVERROR(EAGAIN) && tries < 2; ++tries) {
        const mfxStatus status = ReceiveViewFrames(1);
        if (status != MFX_ERR_NONE) return status;
        result = SendPacket(*secondCodec_, bytes.data(), size, AV_NOPTS_VALUE, accessUnit);
    }
    if (result == AVERROR(ENOMEM)) return MFX_ERR_MEMORY_ALLOC;
    if (result < 0) ++errors_;
    // Every send is followed by taking what is ready, as libavcodec's own tools do: with two
    // packets sent back to back, its H.264 decoder was seen to lose the last picture at the drain.
    return ReceiveViewFrames(1);
}

mfxStatus Decoder::NextView(mfxFrameSurface1& work, mfxFrameSurface1** out) {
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
    std::swap(frame_, queue.front());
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

mfxStatus Decoder::Deliver(mfxFrameSurface1& work, mfxFrameSurface1** out) {
    if (history_) history_->Delivered(frame_->pkt_pos);
    mfxStatus status = writer_.Write(*frame_, work);
    if (status == MFX_ERR_NONE) DescribeOutput(work);
    av_frame_unref(frame_.get());
    if (status != MFX_ERR_NONE) return status;
    ++framesOut_;
    *out = &work;
    return MFX_ERR_NONE;
}

mfxStatus Decoder::TakeField(mfxFrameSurface1& work, mfxFrameSurface1** out) {
    using Rows = SurfaceWriter::Rows;
    Rows first = topFieldFirst_ ? Rows::kTopField : Rows::kBottomField;
    Rows second = topFieldFirst_ ? Rows::kBottomField : Rows::kTopField;
    mfxFrameSurface1& target = firstField_ ? *firstField_ : work;
    mfxStatus status = writer_.Write(*frame_, target, firstField_ ? second : first);
    if (status != MFX_ERR_NONE) {
        av_frame_unref(frame_.get());
        return status;
    }
    if (!firstField_) {
        LockSurface(work);
        firstField_ = &work;
        av_frame_unref(frame_.get());
        return MFX_ERR_MORE_DATA;  // decode on to the second field
    }
    DescribeOutput(target);
    av_frame_unref(frame_.get());
    UnlockSurface(target);
    firstField_ = nullptr;
    ++framesOut_;
    *out = &target;
    return MFX_ERR_NONE;
}

mfxStatus Decoder::DeliverLoneField(mfxFrameSurface1** out) {
    // The stream ended after a first field: its pair is delivered with the other field absent.
    mfxFrameSurface1& target = *firstField_;
    UnlockSurface(target);
    firstField_ = nullptr;
    target.Data.Corrupted = topFieldFirst_ ? MFX_CORRUPTION_ABSENT_BOTTOM_FIELD
                                           : MFX_CORRUPTION_ABSENT_TOP_FIELD;
    ++framesOut_;
    *out = &target;
    return MFX_ERR_NONE;
}

void Decoder::DropLoneField() {
    if (firstField_) UnlockSurface(*firstField_);
    firstField_ = nullptr;
}

void Decoder::DescribeOutput(mfxFrameSurface1& s) const {
    const AVFrame& f = *frame_;
    mfxFrameInfo& info = s.Info;
    info.CropX = static_cast<mfxU16>(f.crop_left);
    info.CropY = static_cast<mfxU16>(f.crop_top);
    info.CropW = static_cast<mfxU16>(f.width - static_cast<int>(f.crop_left + f.crop_right));
    info.CropH = static_cast<mfxU16>(f.height - static_cast<int>(f.crop_top + f.crop_bottom));
    mfxU16 picStruct = MFX_PICSTRUCT_PROGRESSIVE;
    if (f.interlaced_frame) picStruct = f.top_field_first ? MFX_PICSTRUCT_FIELD_TFF
                                                          : MFX_PICSTRUCT_FIELD_BFF;
    if (fieldPairs_) {
        info.CropY = static_cast<mfxU16>(2 * info.CropY);
        info.CropH = static_cast<mfxU16>(2 * info.CropH);
        picStruct = topFieldFirst_ ? MFX_PICSTRUCT_FIELD_TFF : MFX_PICSTRUCT_FIELD_BFF;
    }
    if (params_.mfx.ExtendedPicStruct && params_.mfx.CodecId != MFX_CODEC_JPEG) {
        if (f.repeat_pict == 1) picStruct |= MFX_PICSTRUCT_FIELD_REPEATED;
        else if (f.repeat_pict == 2) picStruct |= MFX_PICSTRUCT_FRAME_DOUBLING;
        else if (f.repeat_pict >= 4) picStruct |= MFX_PICSTRUCT_FRAME_TRIPLING;
        if (f.repeat_pict == 1 && !f.interlaced_frame)
            picStruct |= f.top_field_first ? MFX_PICSTRUCT_FIELD_TFF : MFX_PICSTRUCT_FIELD_BFF;
    }
    info.PicStruct = picStruct;
    // Rates and aspect given at Init win; zero there means the stream's.
    const mfxFrameInfo& init = params_.mfx.FrameInfo;
    if (init.FrameRateExtN && init.FrameRateExtD) {
        info.FrameRateExtN = init.FrameRateExtN;
        info.FrameRateExtD = init.FrameRateExtD;
    } else if (codec_->framerate.num > 0 && codec_->framerate.den > 0) {
        info.FrameRateExtN = static_cast<mfxU32>(codec_->framerate.num);
        info.FrameRateExtD = static_cast<mfxU32>(codec_->framerate.den);
    } else {
        info.FrameRateExtN = info.FrameRateExtD = 0;
    }
    if (init.AspectRatioW && init.AspectRatioH) {
        info.AspectRatioW = init.AspectRatioW;
        info.AspectRatioH = init.AspectRatioH;
    } else if (f.sample_aspect_ratio.num > 0 && f.sample_aspect_ratio.den > 0 &&
               f.sample_aspect_ratio.num <= UINT16_MAX && f.sample_aspect_ratio.den <= UINT16_MAX) {
        info.AspectRatioW = static_cast<mfxU16>(f.sample_aspect_ratio.num);
        info.AspectRatioH = static_cast<mfxU16>(f.sample_aspect_ratio.den);
    } else {
        info.AspectRatioW = info.AspectRatioH = 0;
    }
    info.FrameId.ViewId = 0;
    info.FrameId.TemporalId = 0;
    info.FrameId.PriorityId = 0;
    mfxFrameData& data = s.Data;
    int64_t pts = f.best_effort_timestamp != AV_NOPTS_VALUE ? f.best_effort_timestamp : f.pts;
    if (pts != AV_NOPTS_VALUE) {
        data.TimeStamp = static_cast<mfxU64>(pts);
        data.DataFlag = MFX_FRAMEDATA_ORIGINAL_TIMESTAMP;
    } else {
        data.TimeStamp = static_cast<mfxU64>(MFX_TIMESTAMP_UNKNOWN);
        data.DataFlag = 0;
    }
    data.FrameOrder = framesOut_;
    data.Corrupted = 0;
    if (f.decode_error_flags) data.Corrupted |= MFX_CORRUPTION_MINOR;
    if (f.flags & AV_FRAME_FLAG_CORRUPT) data.Corrupted |= MFX_CORRUPTION_MAJOR;
}

mfxStatus Decoder::Reset(const mfxVideoParam& par) {
    if (par.mfx.CodecId != params_.mfx.CodecId ||
        VideoParamCheck::OutPattern(par) != VideoParamCheck::OutPattern(params_))
        return MFX_ERR_INVALID_VIDEO_PARAM;
    if (par.mfx.FrameInfo.Width > params_.mfx.FrameInfo.Width ||
        par.mfx.FrameInfo.Height > params_.mfx.FrameInfo.Height)
        return MFX_ERR_INCOMPATIBLE_VIDEO_PARAM;
    mfxVideoParam kept = par;
    kept.ExtParam = nullptr;
    kept.NumExtParam = 0;
    // A fresh libavcodec decoder forgets every header and picture of the old stream, which a
    // flush alone does not promise for all codecs.
    DropLoneField();
    codec_.reset();
    framer_.reset();
    mfxVideoParam previous = params_;
    params_ = kept;
    mfxU16 fields = kept.mfx.FrameInfo.PicStruct & (MFX_PICSTRUCT_FIELD_TFF | MFX_PICSTRUCT_FIELD_BFF);
    fieldPairs_ = kept.mfx.CodecId == MFX_CODEC_JPEG && fields != 0;
    topFieldFirst_ = fields != MFX_PICSTRUCT_FIELD_BFF;
    params_.mfx.FrameInfo.Width = previous.mfx.FrameInfo.Width;
    params_.mfx.FrameInfo.Height = previous.mfx.FrameInfo.Height;
    return OpenCodec();
}

void Decoder::GetVideoParam(mfxVideoParam& par) const {
    mfxExtBuffer** ext = par.ExtParam;
    mfxU16 numExt = par.NumExtParam;
    par.mfx = params_.mfx;
    par.IOPattern = params_.IOPattern;
    par.AsyncDepth = params_.AsyncDepth;
    par.Protected = params_.Protected;
    par.AllocId = params_.AllocId;
    par.ExtParam = ext;
    par.NumExtParam = numExt;
    if (auto* reason = FindExtBuffer<mfxExtSwRefusalReason>(par, MFX_EXTBUFF_SW_REFUSAL_REASON)) {
        const size_t length = std::min(refusal_.size(), sizeof reason->Text - 1);
        std::memcpy(reason->Text, refusal_.data(), length);
        reason->Text[length] = '\0';
    }
    if (!par.mfx.FrameInfo.FrameRateExtN && codec_ && codec_->framerate.num > 0) {
        par.mfx.FrameInfo.FrameRateExtN = static_cast<mfxU32>(codec_->framerate.num);
        par.mfx.FrameInfo.FrameRateExtD = static_cast<mfxU32>(codec_->framerate.den);
    }
}

void Decoder::GetDecodeStat(mfxDecodeStat& stat) const {
    stat.NumFrame = framesOut_;
    stat.NumSkippedFrame = 0;
    stat.NumError = errors_;
    stat.NumCachedFrame = 0;
}

}  // namespace mfxsw
