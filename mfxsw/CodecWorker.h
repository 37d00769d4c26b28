#pragma once
// Runs an open libavcodec decoder on a thread of its own, one packet behind its caller, so that
// a decoder without frame threads (MPEG-2, VC-1, JPEG) decodes the next picture while the
// application copies the last one out. Send and Receive answer as avcodec_send_packet and
// avcodec_receive_frame do, with one difference: what a packet gives (its pictures, and its
// error if libavcodec refused it) can be received only after the next packet, or the end of the
// input, has been sent. That lag is fixed, so what comes out of each call never depends on how
// fast the thread was.
// While the thread decodes, the caller must not touch the decoder; what it reads of the stream
// (its frame rate) is kept here, as it stood when the last published packet was decoded.
#include "LibavPtr.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mfxsw {

class CodecWorker {
public:
    // `context` must be open and outlive the worker. Null when no thread can be had: the caller
    // then decodes on its own thread, with the same results.
    static std::unique_ptr<CodecWorker> Start(AVCodecContext& context);
    ~CodecWorker();
    CodecWorker(const CodecWorker&) = delete;
    CodecWorker& operator=(const CodecWorker&) = delete;

    // A packet, or null for the end of the input. The packet's bytes are copied unless it
    // holds a reference. AVERROR(EAGAIN) while pictures wait to be received. What an `urgent`
    // packet gives is receivable at once, without the lag: its sender asked for low latency.
    int Send(const AVPacket* packet, bool urgent = false);
    int Receive(AVFrame& frame);
    // A received picture the caller is done with. Its buffer goes back to the decoder's pool
    // when the next packet is sent, while the thread waits: a picture concealed over damage can
    // show what a reused buffer held before, so when a buffer comes back must not depend on
    // the thread's pace.
    void Retire(AVFrame& frame);
    AVRational Framerate() const;

private:
    CodecWorker(AVCodecContext& context, PacketPtr job);

    // A picture, or an error libavcodec gave for a packet.
    struct Result {
        int code = 0;
        FramePtr frame;
    };

    void Run();
    // The packet in `job_` through libavcodec, its results staged.
    void Decode();
    // Waits until the thread has finished its packet and makes what it gave receivable.
    void Publish(std::unique_lock<std::mutex>& lock);

    AVCodecContext& context_;
    PacketPtr job_;
    FramePtr nextFrame_;  // the thread's, for the next picture libavcodec gives
    bool jobDue_ = false;   // `job_` waits for the thread
    bool drain_ = false;    // the job is the end of the input
    bool urgent_ = false;   // the job's results are awaited by the next Receive
    bool busy_ = false;     // the thread works on the job
    bool stop_ = false;
    bool ended_ = false;    // libavcodec has given its last picture
    // Vectors that trade places on publishing, so that once they have grown to what a packet
    // gives, passing pictures on allocates nothing.
    std::vector<Result> staged_;     // given by the packet in flight
    std::vector<Result> published_;  // receivable from `received_` on
    size_t received_ = 0;
    std::vector<FramePtr> retired_;  // given back, not yet released
    std::vector<FramePtr> spare_;    // empty, for pictures given back
    AVRational framerate_{0, 1};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace mfxsw
