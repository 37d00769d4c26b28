#pragma once
// The DECODE component of a session on libavcodec, as far as every stream shares it: frames the
// application's byte stream into pictures, opens libavcodec's decoder (with libavcodec's
// threads) on the stream's headers, and writes each output picture into the work surface of the
// call that produces it. What becomes of the decoded pictures is the part of the kind of
// decoder: SingleStreamDecoder for one stream, ViewPairDecoder for the two views of a stereo one.
#include "CodecWorker.h"
#include "Framer.h"
#include "LibavPtr.h"
#include "SurfaceWriter.h"

#include <mfxvideo.h>

#include <memory>
#include <string>

namespace mfxsw {

class Decoder {
public:
    virtual ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // One call of MFXVideoDECODE_DecodeFrameAsync; `bs` null drains. On MFX_ERR_NONE `*out` is
    // the work surface, holding the next picture in display order.
    mfxStatus DecodeFrameAsync(mfxBitstream* bs, mfxFrameSurface1* work, mfxFrameSurface1** out);
    mfxStatus Reset(const mfxVideoParam& par);
    void GetVideoParam(mfxVideoParam& par) const;
    void GetDecodeStat(mfxDecodeStat& stat) const;

protected:
    Decoder(const mfxVideoParam& par, const mfxFrameAllocator* allocator, int threads);
    // `par` must have passed VideoParamCheck::CheckInit. For video memory the allocator's
    // Alloc is asked once for the decoder's surfaces, as an SDK decoder does at Init.
    mfxStatus Open(const mfxVideoParam& par);

    // The kind of decoder's part. A new stream starts on `context`, the base decoder just made
    // (not yet open): whatever the last stream left is forgotten.
    virtual mfxStatus StartStream(const AVCodecContext& context) = 0;
    // Reset drops the stream: what the kind of decoder holds of it goes first.
    virtual void CloseStream() {}
    // libavcodec's decoder has just been opened with the stream's headers.
    virtual void CodecOpened() {}
    // A picture's bytes for the open decoder.
    virtual mfxStatus SendPicture(const uint8_t* data, size_t size, int64_t pts, bool key) = 0;
    // The end of the input has gone to the base decoder.
    virtual mfxStatus InputEnded() { return MFX_ERR_NONE; }
    // The rest of a DecodeFrameAsync call, once its buffer has been checked.
    virtual mfxStatus Decode(mfxBitstream* bs, mfxFrameSurface1& work, mfxFrameSurface1** out) = 0;

    // A decoder context as this runtime configures every one; not yet open.
    static CodecContextPtr NewCodecContext(const AVCodec& codec, int threads);
    int Threads() const { return threads_; }
    const mfxVideoParam& Params() const { return params_; }
    // libavcodec's decoder of the stream (of its base view); null after a failed Reset.
    AVCodecContext* Codec() const { return codec_.get(); }
    // The open decoder of the stream goes on a thread of its own (CodecWorker), unless the
    // application asked for one thread or for low latency (AsyncDepth 1), or libavcodec runs it
    // on frame threads already, which overlap decoding and output themselves. SendPacket,
    // ReceiveFrame and the end of the input then reach it through that thread; a picture of
    // input marked complete comes out in the call that gives it, as without the thread.
    void RunCodecOnWorker();
    // A decoder on a worker stays on one when replaced.
    void ReplaceCodec(CodecContextPtr codec);
    // libavcodec's decoder is open (VC-1 waits for its headers).
    bool CodecOpen() const;
    // The end of the stream has been passed to libavcodec.
    bool Ending() const { return phase_ == Phase::kDraining || phase_ == Phase::kDrained; }
    // libavcodec has given its last picture: new data starts a new stream.
    void SetDrained() { phase_ = Phase::kDrained; }
    // The reorder depth the decoder was opened with.
    int OpeningReorderDepth() const { return openingReorderDepth_; }
    // One step of input: a picture's bytes, the held picture, or the end of the stream.
    // MFX_ERR_MORE_DATA when the buffer has nothing more to give.
    mfxStatus FeedInput(mfxBitstream* bs);
    // Sends one packet, libavcodec's answer; `tag` comes back with its picture (PacketTag).
    int SendPacket(AVCodecContext& context, const uint8_t* data, size_t size, int64_t pts, int64_t tag);
    // avcodec_receive_frame, through the worker for the stream's decoder on one.
    int ReceiveFrame(AVCodecContext& context, AVFrame& frame);
    // The picture to go out next.
    FramePtr& Picture() { return frame_; }
    // Writes the picture into `work` (or the given rows of it), describes it, and delivers it.
    // The picture is released either way.
    mfxStatus Deliver(mfxFrameSurface1& work, mfxFrameSurface1** out,
                      SurfaceWriter::Rows rows = SurfaceWriter::Rows::kFrame);
    // Writes the picture into the given rows of `surface` only; released either way.
    mfxStatus WriteRows(mfxFrameSurface1& surface, SurfaceWriter::Rows rows);
    // `surface`, written and described, goes out.
    mfxStatus Output(mfxFrameSurface1& surface, mfxFrameSurface1** out);
    void CountError() { ++errors_; }
    // The stream cannot be decoded; `reason` is kept for GetVideoParam.
    mfxStatus Refuse(std::string reason);

private:
    // Where the stream stands. Data moves a fresh decoder to kDecoding; the end of the input
    // (no buffer, or an empty one marked EOS) to kDraining; libavcodec's last picture to
    // kDrained, after which new data starts a new stream through Reset.
    enum class Phase { kAwaitingData, kDecoding, kDraining, kDrained };

    mfxStatus OpenCodec();
    // Checks a call's buffer and starts a stream with its first data.
    mfxStatus BeginInput(const mfxBitstream& bs);
    void PrepareForStream(const mfxBitstream& bs);
    // MFX_ERR_MORE_DATA while the packet lacks the headers the decoder must open with.
    mfxStatus OpenWithStreamHeaders(const uint8_t* data, size_t size);
    // Takes input from the application's buffer, sending each picture it completes.
    mfxStatus Consume(mfxBitstream& bs);
    // No more input: the picture the framer holds goes first, then libavcodec's drain.
    mfxStatus EndStream();
    mfxStatus SendHeld();
    mfxStatus Send(const uint8_t* data, size_t size, int64_t pts, bool key);
    void DescribeOutput(mfxFrameSurface1& work) const;
    // `context` is the stream's decoder and runs on the worker.
    bool OnWorker(const AVCodecContext& context) const { return worker_ && &context == codec_.get(); }
    // The picture is done with: back to libavcodec, through the worker when there is one.
    void ReleasePicture();
    // The stream's frame rate as the decoder has read it; zero when unknown.
    AVRational StreamFramerate() const;

    mfxVideoParam params_;
    const mfxFrameAllocator* allocator_;
    int threads_;
    SurfaceWriter writer_;
    CodecContextPtr codec_;
    std::unique_ptr<CodecWorker> worker_;  // runs `codec_`; goes before it
    std::unique_ptr<Framer> framer_;
    PacketPtr packet_;
    FramePtr frame_;
    Phase phase_ = Phase::kAwaitingData;
    mfxFrameAllocResponse response_{};
    bool haveResponse_ = false;
    mfxU32 framesOut_ = 0;
    mfxU32 errors_ = 0;
    // The call's input is marked complete: its pictures are wanted in the same call.
    bool completeInput_ = false;
    // The input time stamp last handed to the framer: the same stamp again marks more bytes
    // of the same input, whose later pictures have no time stamp of their own.
    int64_t lastInputStamp_ = AV_NOPTS_VALUE;
    int openingReorderDepth_ = 0;
    std::string refusal_;
};

}  // namespace mfxsw
