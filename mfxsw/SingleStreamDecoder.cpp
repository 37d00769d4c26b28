#include "SingleStreamDecoder.h"

#include "ExtBuffers.h"
#include "PacketTag.h"
#include "SyncPoints.h"

#include <mfxjpeg.h>
#include <mfxswdamage.h>

#include <algorithm>
#include <cstring>

namespace mfxsw {

mfxStatus SingleStreamDecoder::Open(const mfxVideoParam& par, int threads, const mfxFrameAllocator* allocator,
                                    std::unique_ptr<Decoder>& out) {
    std::unique_ptr<SingleStreamDecoder> decoder(new SingleStreamDecoder(par, allocator, threads));
    const mfxStatus status = decoder->Decoder::Open(par);
    if (status != MFX_ERR_NONE) return status;
    out = std::move(decoder);
    return MFX_ERR_NONE;
}

SingleStreamDecoder::~SingleStreamDecoder() { DropLoneField(); }

mfxStatus SingleStreamDecoder::StartStream(const AVCodecContext&) {
    const mfxVideoParam& par = Params();
    const mfxU16 fields = par.mfx.FrameInfo.PicStruct & (MFX_PICSTRUCT_FIELD_TFF | MFX_PICSTRUCT_FIELD_BFF);
    fieldPairs_ = par.mfx.CodecId == MFX_CODEC_JPEG && fields != 0;
    topFieldFirst_ = fields != MFX_PICSTRUCT_FIELD_BFF;
    damageReported_ = takeOverDue_ = frameThreadsLeft_ = false;
    damageSeen_ = 0;
    history_.reset();
    replayed_.clear();
    gate_.Clear();
    return MFX_ERR_NONE;
}

void SingleStreamDecoder::CodecOpened() {
    // libavcodec's threads conceal damage differently from run to run: frame threads hand
    // rows of a picture on before its concealment is done, and slice threads mark the
    // damaged area in whatever order they meet it.
    const AVCodecContext& codec = *Codec();
    if (damageReported_ && !fieldPairs_ && codec.active_thread_type != 0 && codec.thread_count > 1)
        history_ = std::make_unique<PacketHistory>(2 * (static_cast<size_t>(codec.thread_count) + 16));
    RunCodecOnWorker();
}

mfxStatus SingleStreamDecoder::SendPicture(const uint8_t* data, size_t size, int64_t pts, bool key) {
    if (takeOverDue_) {
        takeOverDue_ = false;
        if (const mfxStatus status = TakeOverWithoutFrameThreads(); status != MFX_ERR_NONE) return status;
    }
    int64_t index = PacketTag::kNone;
    if (history_ && (index = history_->Add(data, size, pts, key)) < 0) history_.reset();
    const int result = SendPacket(*Codec(), data, size, pts, index);
    if (result == AVERROR(ENOMEM)) return MFX_ERR_MEMORY_ALLOC;
    // A picture libavcodec cannot decode is skipped, as the SDK skips slices it cannot use.
    if (result < 0) CountError();
    return MFX_ERR_NONE;
}

void SingleStreamDecoder::NoteInputDamage(const mfxBitstream& bs) {
    const auto* damage = FindExtBuffer<const mfxExtSwInputDamage>(bs, MFX_EXTBUFF_SW_INPUT_DAMAGE);
    if (!damage) return;
    damageReported_ = true;
    if (damage->DamageCount > damageSeen_ && !frameThreadsLeft_) takeOverDue_ = true;
    damageSeen_ = std::max(damageSeen_, damage->DamageCount);
}

CodecContextPtr SingleStreamDecoder::NewContextLike(const AVCodecContext& model, int threads) const {
    CodecContextPtr context = NewCodecContext(*model.codec, threads);
    if (!context) return nullptr;
    // As a decoder opened afresh, so that it decodes as one started there would.
    context->has_b_frames = OpeningReorderDepth();
    if (model.extradata_size > 0) {
        context->extradata = static_cast<uint8_t*>(av_mallocz(model.extradata_size + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!context->extradata) return nullptr;
        std::memcpy(context->extradata, model.extradata, model.extradata_size);
        context->extradata_size = model.extradata_size;
    }
    return context;
}

mfxStatus SingleStreamDecoder::TakeOverWithoutFrameThreads() {
    frameThreadsLeft_ = true;
    if (!CanTakeOver()) {
        // Decoding stays as it is; the pictures waiting at the gate go out as they are.
        history_.reset();
        for (FramePtr frame(av_frame_alloc()); frame && gate_.TakeReady(frame, true); frame.reset(av_frame_alloc()))
            replayed_.push_back(std::move(frame));
        return gate_.Empty() ? MFX_ERR_NONE : MFX_ERR_MEMORY_ALLOC;
    }
    gate_.Clear();  // not delivered: the new decoder gives them again
    CodecContextPtr next = NewContextLike(*Codec(), 1);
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
            if (!history_->WasDelivered(PacketTag::Of(*frame))) replayed_.push_back(std::move(frame));
        }
    }
    // The frame-threaded decoder's pictures in flight are dropped with it: the new one has
    // given them again, or will.
    ReplaceCodec(std::move(next));
    history_.reset();
    return MFX_ERR_NONE;
}

mfxStatus SingleStreamDecoder::Decode(mfxBitstream* bs, mfxFrameSurface1& work, mfxFrameSurface1** out) {
    if (bs) NoteInputDamage(*bs);
    FramePtr& picture = Picture();
    for (;;) {
        // Pictures a taking-over decoder gave again come before anything it decodes next.
        if (!replayed_.empty()) {
            std::swap(picture, replayed_.front());
            replayed_.pop_front();
            return DeliverPicture(work, out);
        }
        const int received = CodecOpen() ? ReceiveFrame(*Codec(), *picture)
                                         : (Ending() ? AVERROR_EOF : AVERROR(EAGAIN));
        if (received == 0) {
            if (history_) {
                // Damage no container reported shows first as a concealed picture: it, and what
                // follows, come from the one-thread decoder instead. Pictures wait at the gate
                // until the ones decoded before them have come out undamaged.
                const bool damaged = picture->decode_error_flags || (picture->flags & AV_FRAME_FLAG_CORRUPT);
                if (damaged && CanTakeOver()) {
                    av_frame_unref(picture.get());
                    if (const mfxStatus status = TakeOverWithoutFrameThreads(); status != MFX_ERR_NONE) return status;
                    continue;
                }
                if (!gate_.Add(picture)) return MFX_ERR_MEMORY_ALLOC;
                if (damaged) {
                    // No keyframe to start again from: the pictures go out as they are.
                    if (const mfxStatus status = TakeOverWithoutFrameThreads(); status != MFX_ERR_NONE) return status;
                    continue;
                }
                if (!gate_.TakeReady(picture)) continue;
            }
            if (!fieldPairs_) return DeliverPicture(work, out);
            const mfxStatus status = TakeField(work, out);
            if (status == MFX_ERR_MORE_DATA) continue;
            return status;
        }
        if (received == AVERROR_EOF) {
            if (gate_.TakeReady(picture, true)) return DeliverPicture(work, out);
            SetDrained();
            if (firstField_) return DeliverLoneField(out);
            return MFX_ERR_MORE_DATA;
        }
        if (received != AVERROR(EAGAIN)) {
            if (received == AVERROR(ENOMEM)) return MFX_ERR_MEMORY_ALLOC;
            CountError();
            continue;
        }
        // libavcodec takes input only once it has no output waiting, so every send follows a
        // receive that answered EAGAIN.
        const mfxStatus status = FeedInput(bs);
        if (status != MFX_ERR_NONE) return status;
    }
}

mfxStatus SingleStreamDecoder::DeliverPicture(mfxFrameSurface1& work, mfxFrameSurface1** out) {
    if (history_) history_->Delivered(PacketTag::Of(*Picture()));
    return Deliver(work, out);
}

mfxStatus SingleStreamDecoder::TakeField(mfxFrameSurface1& work, mfxFrameSurface1** out) {
    using Rows = SurfaceWriter::Rows;
    if (!firstField_) {
        const mfxStatus status = WriteRows(work, topFieldFirst_ ? Rows::kTopField : Rows::kBottomField);
        if (status != MFX_ERR_NONE) return status;
        LockSurface(work);
        firstField_ = &work;
        return MFX_ERR_MORE_DATA;  // decode on to the second field
    }
    mfxFrameSurface1& target = *firstField_;
    const mfxStatus status = Deliver(target, out, topFieldFirst_ ? Rows::kBottomField : Rows::kTopField);
    if (status != MFX_ERR_NONE) return status;
    // Each field's picture is half the surface's height, and the surface holds both fields.
    mfxFrameInfo& info = target.Info;
    info.CropY = static_cast<mfxU16>(2 * info.CropY);
    info.CropH = static_cast<mfxU16>(2 * info.CropH);
    info.PicStruct = topFieldFirst_ ? MFX_PICSTRUCT_FIELD_TFF : MFX_PICSTRUCT_FIELD_BFF;
    UnlockSurface(target);
    firstField_ = nullptr;
    return MFX_ERR_NONE;
}

mfxStatus SingleStreamDecoder::DeliverLoneField(mfxFrameSurface1** out) {
    // The stream ended after a first field: its pair is delivered with the other field absent.
    mfxFrameSurface1& target = *firstField_;
    UnlockSurface(target);
    firstField_ = nullptr;
    target.Data.Corrupted = topFieldFirst_ ? MFX_CORRUPTION_ABSENT_BOTTOM_FIELD
                                           : MFX_CORRUPTION_ABSENT_TOP_FIELD;
    return Output(target, out);
}

void SingleStreamDecoder::DropLoneField() {
    if (firstField_) UnlockSurface(*firstField_);
    firstField_ = nullptr;
}

}  // namespace mfxsw
