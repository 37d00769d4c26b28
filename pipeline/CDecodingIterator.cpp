/*
 * Turns the decoding pipeline into a pull source. DecodeNextFrame feeds input to the decoder in a
 * main loop and, once input is exhausted, drains held pictures with no input in a drain loop. Both
 * loops share DecodeTurn, which waits for each result and hands pictures inside the frame window
 * to the writer. A call returns as soon as the writer's record holds a whole picture, and
 * resumePoint_ remembers which loop to enter next. surfacesTaken_ counts output surfaces; divided
 * by surfacesPerFrame_ (2 for stereo) it gives the frame index checked against firstFrame_ and
 * frameLimit_.
 */
#include "pipeline/CDecodingIterator.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/ErrorReport.h"

namespace qivo {
namespace {

void WaitForDevice() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Statuses under which a decode loop goes on turning.
bool MainLoopGoesOn(mfxStatus status) {
    // MORE_DATA asks for more input, MORE_SURFACE for another work surface, and warnings are
    // positive, so all of them keep the loop going.
    return status >= MFX_ERR_NONE || status == MFX_ERR_MORE_DATA || status == MFX_ERR_MORE_SURFACE;
}
// With no input to give, MORE_DATA means the decoder holds nothing more, so it ends the drain.
bool DrainLoopGoesOn(mfxStatus status) { return status >= MFX_ERR_NONE || status == MFX_ERR_MORE_SURFACE; }

}  // namespace

CDecodingIterator::CDecodingIterator(EnvironmentSource environment, CSmplYUVMemWriter& writer)
    : CDecodingPipeline(std::move(environment), writer), memWriter_(writer) {}

mfxStatus CDecodingIterator::Initialize(SourceSettings* settings) {
    // These are reset before the base class runs, which then sets firstFrame_, frameLimit_ and
    // surfacesPerFrame_ for InWindow.
    resumePoint_ = kStart;
    surfacesTaken_ = 0;
    return CDecodingPipeline::Initialize(settings);
}

bool CDecodingIterator::InWindow() const {
    // Example: with 2 surfaces per frame, 5 surfaces taken is frame 2; the 64-bit sum keeps
    // firstFrame_ plus frameLimit_ from wrapping.
    const std::uint64_t frame = surfacesTaken_ / surfacesPerFrame_;
    return frame < std::uint64_t{firstFrame_} + frameLimit_;
}

mfxStatus CDecodingIterator::Deliver(mfxFrameSurface1* surface) {
    // Video-memory surfaces must be locked so that Data holds readable pointers while the writer
    // copies them.
    if (!memory_.IsVideoMemory()) return writer_.WriteSurface(surface);
    if (!surface) return MFX_ERR_NULL_PTR;
    MFXFrameAllocator& allocator = *memory_.Allocator();
    mfxStatus status = allocator.Lock(allocator.pthis, surface->Data.MemId, &surface->Data);
    if (status != MFX_ERR_NONE) return status;
    status = writer_.WriteSurface(surface);
    if (status != MFX_ERR_NONE) return status;
    return allocator.Unlock(allocator.pthis, surface->Data.MemId, &surface->Data);
}

CDecodingIterator::Turn CDecodingIterator::DecodeTurn(mfxBitstream* input, mfxU16 work, ResumePoint point,
                                                     mfxStatus& status) {
    mfxFrameSurface1* out = nullptr;
    mfxSyncPoint sync = nullptr;
    status = decoder_->DecodeFrameAsync(input, &surfaces_[work], &out, &sync);
    // Only success, or a warning that still produced a sync point, gives a picture; any other
    // status goes back to the loop to decide.
    if (!(status == MFX_ERR_NONE || (status > MFX_ERR_NONE && sync))) return Turn::kGoOn;
    status = session_.SyncOperation(sync, kSyncWaitMs);
    if (status != MFX_ERR_NONE) return Turn::kGoOn;

    const std::uint32_t frame = surfacesTaken_ / surfacesPerFrame_;
    // A surface outside the window is counted but not delivered, so pictures before firstFrame_
    // are skipped and those past the limit dropped.
    if (frame < firstFrame_ || std::uint64_t{frame} >= std::uint64_t{firstFrame_} + frameLimit_) {
        ++surfacesTaken_;
        return Turn::kGoOn;
    }
    status = Deliver(out);
    if (status != MFX_ERR_NONE) return Turn::kLeave;
    ++framesOutput_;
    // The surface of a returned picture stays uncounted; the next call counts it first and, after
    // a drain-loop picture, skips the main loop.
    resumePoint_ = point;
    // For a stereo picture the first view leaves the record not yet ready.
    if (memWriter_.Record().IsReady()) return Turn::kPicture;
    // The other view of a composed stereo picture is still to come.
    ++surfacesTaken_;
    return Turn::kGoOn;
}

mfxStatus CDecodingIterator::DecodeNextFrame() {
    if (!decoder_ || !reader_) return MFX_ERR_NOT_INITIALIZED;
    mfxStatus status = MFX_ERR_NONE;
    mfxU16 work = 0;

    // The surface of the picture delivered by the previous call is counted now.
    const bool draining = resumePoint_ == kDrainLoop;
    if (resumePoint_ != kStart) ++surfacesTaken_;

    // After a picture from the drain loop the input is known to be exhausted, so only draining
    // remains; status starts at MFX_ERR_NONE, which lets the drain loop run.
    if (!draining) {
        while (MainLoopGoesOn(status) && InWindow()) {
            // The busy warning stays in status, so no new read happens and the same work surface
            // is tried again.
            if (status == MFX_WRN_DEVICE_BUSY) {
                WaitForDevice();  // and the same work surface again
            } else {
                if (status == MFX_ERR_MORE_DATA) {
                    // Any read result other than MFX_ERR_NONE, including MFX_ERR_MORE_DATA at the
                    // end of input, leaves the loop with that status.
                    status = reader_->ReadBitstream(bitstream_.get());
                    if (status != MFX_ERR_NONE) break;
                }
                if (status == MFX_ERR_NONE || status == MFX_ERR_MORE_SURFACE) {
                    work = surfaces_.FindFree();
                    if (work == SurfacePool::kNoSurface) return MFX_ERR_MEMORY_ALLOC;
                }
            }
            const Turn turn = DecodeTurn(bitstream_.get(), work, kMainLoop, status);
            if (turn == Turn::kPicture) return MFX_ERR_NONE;
            if (turn == Turn::kLeave) break;
        }
        if (status == MFX_ERR_MORE_DATA || status == MFX_ERR_INCOMPATIBLE_VIDEO_PARAM) {
            // The input is exhausted, or the stream changed beyond what this decoder takes:
            // what the decoder still holds is delivered, then nothing more.
            status = MFX_ERR_NONE;
        } else if (status < MFX_ERR_NONE) {
            // The runtime may give a reason for an unsupported stream, logged before the status is
            // reported.
            if (status == MFX_ERR_UNSUPPORTED) LogRefusalReason();
            ReportStatus(Environment(), status, kModuleSource, 128);
            return status;
        }
    }

    // No input is passed, which asks the decoder for the pictures it still holds.
    while (DrainLoopGoesOn(status) && InWindow()) {
        if (status == MFX_WRN_DEVICE_BUSY) WaitForDevice();
        work = surfaces_.FindFree();
        if (work == SurfacePool::kNoSurface) return MFX_ERR_MEMORY_ALLOC;
        const Turn turn = DecodeTurn(nullptr, work, kDrainLoop, status);
        if (turn == Turn::kPicture) return MFX_ERR_NONE;
        if (turn == Turn::kLeave) break;
    }
    // An empty decoder is the normal end of draining.
    if (status == MFX_ERR_MORE_DATA) {
        status = MFX_ERR_NONE;
    } else if (status < MFX_ERR_NONE) {
        if (status == MFX_ERR_UNSUPPORTED) LogRefusalReason();
        ReportStatus(Environment(), status, kModuleSource, 197);
        return status;
    }
    // Arriving here without a whole picture in the record means none came, which the caller sees
    // as MFX_ERR_MORE_DATA.
    return memWriter_.Record().IsReady() ? status : MFX_ERR_MORE_DATA;
}

}  // namespace qivo
