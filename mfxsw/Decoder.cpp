#include "Decoder.h"

#include "AvcHeaderParser.h"
#include "ExtBuffers.h"
#include "JpegFramer.h"
#include "PacketTag.h"
#include "ParserFramer.h"
#include "StartCode.h"
#include "VideoParamCheck.h"

#include <mfxjpeg.h>
#include <mfxswrefusal.h>

#include <algorithm>
#include <cstring>

namespace mfxsw {
namespace {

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
    // Extension buffers belong to the application and may be gone after Init.
    params_.ExtParam = nullptr;
    params_.NumExtParam = 0;
}

Decoder::~Decoder() {
    if (haveResponse_) allocator_->Free(allocator_->pthis, &response_);
}

mfxStatus Decoder::Open(const mfxVideoParam& par) {
    mfxStatus status = OpenCodec();
    if (status != MFX_ERR_NONE) return status;
    if (VideoParamCheck::OutPattern(par) == MFX_IOPATTERN_OUT_VIDEO_MEMORY) {
        mfxFrameAllocRequest request{};
        VideoParamCheck::QueryIOSurf(par, request);
        if (allocator_->Alloc(allocator_->pthis, &request, &response_) != MFX_ERR_NONE)
            return MFX_ERR_MEMORY_ALLOC;
        haveResponse_ = true;
    }
    return MFX_ERR_NONE;
}

CodecContextPtr Decoder::NewCodecContext(const AVCodec& codec, int threads) {
    CodecContextPtr context(avcodec_alloc_context3(&codec));
    if (!context) return nullptr;
    context->thread_count = threads;
    context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    // The surface receives the whole decoded picture and the crop window describes the visible
    // part, as SDK surfaces do; libavcodec's own cropping could only move the left edge to an
    // aligned column.
    context->apply_cropping = 0;
    // Damaged pictures are reported through Corrupted and the decode statistics; libavcodec's
    // own messages would land on the host's standard error, so they are moved to debug level
    // for these contexts only (the process-wide level stays the application's).
    context->log_level_offset = AV_LOG_DEBUG - AV_LOG_ERROR;
    PacketTag::Enable(*context);
    return context;
}

mfxStatus Decoder::OpenCodec() {
    AVCodecID id = CodecIdOf(params_.mfx.CodecId);
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec) return MFX_ERR_UNSUPPORTED;
    CodecContextPtr context = NewCodecContext(*codec, threads_);
    // Motion JPEG is framed by its own markers: libavcodec's parser ends a picture only when
    // the next one starts, which leaves the last picture of a buffer undecided.
    std::unique_ptr<Framer> framer;
    if (id == AV_CODEC_ID_MJPEG) framer = std::make_unique<JpegFramer>();
    else framer = ParserFramer::Create(*codec);
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!context || !framer || !packet || !frame) return MFX_ERR_MEMORY_ALLOC;
    // libavcodec's decoder opens with the first picture: what it must know beforehand (the
    // VC-1 sequence header and entry point, the H.264 reorder depth) comes from the stream.
    if (const mfxStatus status = StartStream(*context); status != MFX_ERR_NONE) return status;
    refusal_.clear();
    codec_ = std::move(context);
    framer_ = std::move(framer);
    packet_ = std::move(packet);
    frame_ = std::move(frame);
    phase_ = Phase::kAwaitingData;
    lastInputStamp_ = AV_NOPTS_VALUE;
    openingReorderDepth_ = 0;
    return MFX_ERR_NONE;
}

void Decoder::RunCodecOnWorker() {
    // AsyncDepth 1 asks for low latency: no output picture may wait inside the decoder.
    if (!worker_ && threads_ != 1 && params_.AsyncDepth != 1 && CodecOpen() &&
        !(codec_->active_thread_type & FF_THREAD_FRAME))
        worker_ = CodecWorker::Start(*codec_);
}

void Decoder::ReplaceCodec(CodecContextPtr codec) {
    const bool onWorker = worker_ != nullptr;
    worker_.reset();
    codec_ = std::move(codec);
    if (onWorker) RunCodecOnWorker();
}

AVRational Decoder::StreamFramerate() const {
    if (worker_) return worker_->Framerate();
    return codec_ ? codec_->framerate : AVRational{0, 1};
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
        CodecOpened();
    }
    return SendPicture(data, size, pts, key);
}

int Decoder::SendPacket(AVCodecContext& context, const uint8_t* data, size_t size, int64_t pts, int64_t tag) {
    packet_->data = const_cast<uint8_t*>(data);
    packet_->size = static_cast<int>(size);
    packet_->pts = pts;
    packet_->dts = AV_NOPTS_VALUE;
    PacketTag::Set(*packet_, tag);
    const int result = OnWorker(context) ? worker_->Send(packet_.get(), completeInput_)
                                         : avcodec_send_packet(&context, packet_.get());
    packet_->data = nullptr;
    packet_->size = 0;
    PacketTag::Set(*packet_, PacketTag::kNone);
    return result;
}

int Decoder::ReceiveFrame(AVCodecContext& context, AVFrame& frame) {
    if (OnWorker(context)) return worker_->Receive(frame);
    return avcodec_receive_frame(&context, &frame);
}

mfxStatus Decoder::SendHeld() {
    FramedPicture picture;
    if (!framer_->Flush(picture)) return MFX_ERR_NONE;
    return Send(picture.data, picture.size, picture.pts, picture.key);
}

mfxStatus Decoder::EndStream() {
    if (framer_->Holds()) return SendHeld();
    if (Ending()) return MFX_ERR_MORE_DATA;
    if (worker_) worker_->Send(nullptr);
    else if (CodecOpen()) avcodec_send_packet(codec_.get(), nullptr);
    phase_ = Phase::kDraining;
    return InputEnded();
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
    completeInput_ = bs && (bs->DataFlag & MFX_BITSTREAM_COMPLETE_FRAME);
    return Decode(bs, *work, out);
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

mfxStatus Decoder::Refuse(std::string reason) {
    refusal_ = std::move(reason);
    return MFX_ERR_UNSUPPORTED;
}

mfxStatus Decoder::Deliver(mfxFrameSurface1& work, mfxFrameSurface1** out, SurfaceWriter::Rows rows) {
    mfxStatus status = writer_.Write(*frame_, work, rows);
    if (status == MFX_ERR_NONE) DescribeOutput(work);
    ReleasePicture();
    if (status != MFX_ERR_NONE) return status;
    return Output(work, out);
}

mfxStatus Decoder::WriteRows(mfxFrameSurface1& surface, SurfaceWriter::Rows rows) {
    const mfxStatus status = writer_.Write(*frame_, surface, rows);
    ReleasePicture();
    return status;
}

void Decoder::ReleasePicture() {
    if (worker_) worker_->Retire(*frame_);
    else av_frame_unref(frame_.get());
}

mfxStatus Decoder::Output(mfxFrameSurface1& surface, mfxFrameSurface1** out) {
    ++framesOut_;
    *out = &surface;
    return MFX_ERR_NONE;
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
    } else if (const AVRational rate = StreamFramerate(); rate.num > 0 && rate.den > 0) {
        info.FrameRateExtN = static_cast<mfxU32>(rate.num);
        info.FrameRateExtD = static_cast<mfxU32>(rate.den);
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
    CloseStream();
    worker_.reset();
    codec_.reset();
    framer_.reset();
    mfxVideoParam previous = params_;
    params_ = kept;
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
    if (const AVRational rate = StreamFramerate(); !par.mfx.FrameInfo.FrameRateExtN && rate.num > 0) {
        par.mfx.FrameInfo.FrameRateExtN = static_cast<mfxU32>(rate.num);
        par.mfx.FrameInfo.FrameRateExtD = static_cast<mfxU32>(rate.den);
    }
}

void Decoder::GetDecodeStat(mfxDecodeStat& stat) const {
    stat.NumFrame = framesOut_;
    stat.NumSkippedFrame = 0;
    stat.NumError = errors_;
    stat.NumCachedFrame = 0;
}

}  // namespace mfxsw
