/*
 * Fills a callback table for the SDK whose static entries cast `pthis` back to this object, count
 * their calls for the tests, and share one allocation between requests. Alloc builds a set of NV12
 * frames from the first request and hands the same memory ids to later requests that ask for no
 * more frames. Lock exposes a frame's pixels through its memory id and Unlock clears them again.
 * Free gives the frames up only when the last response handed out comes back.
 */
#include "TestFrameAllocator.h"

namespace mfxsw_test {

TestFrameAllocator::TestFrameAllocator() {
    // The static callbacks receive only `pthis`, so it must point at this object; copying is
    // deleted, which keeps the table bound to one instance.
    table_.pthis = this;
    table_.Alloc = &Alloc;
    table_.Lock = &Lock;
    table_.Unlock = &Unlock;
    table_.GetHDL = &GetHDL;
    table_.Free = &Free;
}

mfxStatus TestFrameAllocator::Alloc(mfxHDL pthis, mfxFrameAllocRequest* request,
                                    mfxFrameAllocResponse* response) {
    auto& self = *static_cast<TestFrameAllocator*>(pthis);
    ++self.allocCalls;
    self.requestTypes.push_back(request->Type);
    // Refused requests still count in `allocCalls` and `requestTypes`, so tests can see what was
    // asked for even when it fails.
    if (!(request->Type & MFX_MEMTYPE_VIDEO_MEMORY_DECODER_TARGET) ||
        request->Info.FourCC != MFX_FOURCC_NV12)
        return MFX_ERR_UNSUPPORTED;
    if (self.users_ == 0) {
        // Both dimensions round up to a multiple of 32: width 1000 gives pitch 1024, and height
        // 1080 gives 1088 rows.
        mfxU16 pitch = static_cast<mfxU16>((request->Info.Width + 31) & ~31);
        size_t rows = (request->Info.Height + 31u) & ~31u;
        self.frames_.resize(request->NumFrameSuggested);
        self.mids_.clear();
        for (auto& frame : self.frames_) {
            frame.pitch = pitch;
            frame.uvOffset = pitch * rows;
            // NV12 is a full luma plane followed by interleaved chroma at half height, so 1024 x
            // 1088 takes 1024 * 1088 * 3 / 2 bytes.
            frame.bytes.assign(pitch * rows * 3 / 2, 0);
            // The memory id is the Frame's address, which stays valid because `frames_` is resized
            // only when no holder remains.
            self.mids_.push_back(&frame);
        }
    } else if (request->NumFrameSuggested > self.frames_.size()) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    ++self.users_;
    response->mids = self.mids_.data();
    response->NumFrameActual = static_cast<mfxU16>(self.mids_.size());
    return MFX_ERR_NONE;
}

mfxStatus TestFrameAllocator::Lock(mfxHDL pthis, mfxMemId mid, mfxFrameData* data) {
    auto& self = *static_cast<TestFrameAllocator*>(pthis);
    auto* frame = static_cast<Frame*>(mid);
    ++self.locks;
    ++self.lockCalls;
    data->Y = frame->bytes.data();
    data->UV = frame->bytes.data() + frame->uvOffset;
    // Cb and Cr are interleaved in NV12, so V is the byte after UV.
    data->V = data->UV + 1;
    data->PitchHigh = 0;
    data->PitchLow = frame->pitch;
    return MFX_ERR_NONE;
}

mfxStatus TestFrameAllocator::Unlock(mfxHDL pthis, mfxMemId, mfxFrameData* data) {
    auto& self = *static_cast<TestFrameAllocator*>(pthis);
    --self.locks;
    if (data) {
        data->Y = data->UV = data->V = nullptr;
        data->PitchLow = 0;
    }
    return MFX_ERR_NONE;
}

mfxStatus TestFrameAllocator::GetHDL(mfxHDL, mfxMemId, mfxHDL*) { return MFX_ERR_UNSUPPORTED; }

mfxStatus TestFrameAllocator::Free(mfxHDL pthis, mfxFrameAllocResponse* response) {
    auto& self = *static_cast<TestFrameAllocator*>(pthis);
    ++self.freeCalls;
    // A response is recognised by its `mids` pointer, which must be the one Alloc handed out.
    if (!response || response->mids != self.mids_.data()) return MFX_ERR_INVALID_HANDLE;
    if (--self.users_ == 0) {
        self.frames_.clear();
        self.mids_.clear();
    }
    return MFX_ERR_NONE;
}

}  // namespace mfxsw_test
