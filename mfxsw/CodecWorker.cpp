#include "CodecWorker.h"

#include <new>
#include <system_error>

namespace mfxsw {
namespace {

// libavcodec answers each call with at most one error, so a packet gives only a few; this many
// in a row would mean a decoder that no longer moves on, and the packet is left there.
constexpr int kMaxErrorsInARow = 256;

}  // namespace

std::unique_ptr<CodecWorker> CodecWorker::Start(AVCodecContext& context) {
    PacketPtr job(av_packet_alloc());
    if (!job) return nullptr;
    std::unique_ptr<CodecWorker> worker(new (std::nothrow) CodecWorker(context, std::move(job)));
    if (!worker) return nullptr;
    try {
        worker->thread_ = std::thread(&CodecWorker::Run, worker.get());
    } catch (const std::system_error&) {
        return nullptr;
    }
    return worker;
}

CodecWorker::CodecWorker(AVCodecContext& context, PacketPtr job)
    : context_(context), job_(std::move(job)), framerate_(context.framerate) {}

CodecWorker::~CodecWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

int CodecWorker::Send(const AVPacket* packet, bool urgent) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (received_ < published_.size()) return AVERROR(EAGAIN);
    if (drain_) return AVERROR_EOF;
    Publish(lock);
    for (FramePtr& frame : retired_) {
        av_frame_unref(frame.get());
        spare_.push_back(std::move(frame));
    }
    retired_.clear();
    if (packet) {
        const int result = av_packet_ref(job_.get(), packet);
        if (result < 0) return result;
    } else {
        drain_ = true;
    }
    urgent_ = urgent || drain_;
    jobDue_ = true;
    wake_.notify_all();
    return 0;
}

int CodecWorker::Receive(AVFrame& frame) {
    std::unique_lock<std::mutex> lock(mutex_);
    // After the end of the input nothing more will be sent to publish the last results.
    if (received_ == published_.size() && urgent_) Publish(lock);
    if (received_ == published_.size()) return ended_ ? AVERROR_EOF : AVERROR(EAGAIN);
    Result& result = published_[received_++];
    if (result.frame) av_frame_move_ref(&frame, result.frame.get());
    return result.code;
}

void CodecWorker::Retire(AVFrame& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    FramePtr holder;
    if (!spare_.empty()) {
        holder = std::move(spare_.back());
        spare_.pop_back();
    } else {
        holder.reset(av_frame_alloc());
    }
    if (!holder) {
        // Out of memory: released at once, which costs only the pace-independence above.
        av_frame_unref(&frame);
        return;
    }
    av_frame_move_ref(holder.get(), &frame);
    retired_.push_back(std::move(holder));
}

AVRational CodecWorker::Framerate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return framerate_;
}

void CodecWorker::Publish(std::unique_lock<std::mutex>& lock) {
    wake_.wait(lock, [this] { return !jobDue_ && !busy_; });
    // Everything published before has been received.
    std::swap(published_, staged_);
    staged_.clear();
    received_ = 0;
    framerate_ = context_.framerate;
}

void CodecWorker::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return jobDue_ || stop_; });
        if (stop_) return;
        jobDue_ = false;
        busy_ = true;
        lock.unlock();
        Decode();
        lock.lock();
        busy_ = false;
        wake_.notify_all();
    }
}

void CodecWorker::Decode() {
    // The caller waits for this job before it touches `drain_`, the context or the staged
    // results again, so they are read here without the lock.
    const int sent = avcodec_send_packet(&context_, drain_ ? nullptr : job_.get());
    av_packet_unref(job_.get());
    if (sent < 0 && sent != AVERROR_EOF) staged_.push_back(Result{sent, nullptr});
    for (int errors = 0; errors < kMaxErrorsInARow;) {
        // The frame of the last attempt, which found no picture, serves the next one.
        if (!nextFrame_) nextFrame_.reset(av_frame_alloc());
        const int received = nextFrame_ ? avcodec_receive_frame(&context_, nextFrame_.get()) : AVERROR(ENOMEM);
        if (received == AVERROR(EAGAIN)) return;
        if (received == AVERROR_EOF) {
            ended_ = true;
            return;
        }
        if (received == 0) {
            staged_.push_back(Result{0, std::move(nextFrame_)});
            errors = 0;
        } else {
            staged_.push_back(Result{received, nullptr});
            ++errors;
        }
    }
}

}  // namespace mfxsw
