#pragma once
// What every memory kind shares: bookkeeping of each allocation, so that a response can be
// released and everything still held released at close, and one allocation shared by the
// decoder's repeated requests for its output surfaces. Derived classes only create and free
// the memory of one response.

#include <list>

#include "devices/MFXFrameAllocator.h"

namespace qivo {

class BaseFrameAllocator : public MFXFrameAllocator {
public:
    // Releases nothing: FreeResponse belongs to the derived class, which is gone by the time
    // this destructor runs. Each derived destructor calls BaseFrameAllocator::CloseAllocator.
    ~BaseFrameAllocator() override;

    // Frees every recorded response; always MFX_ERR_NONE.
    mfxStatus CloseAllocator() override;
    // MFX_ERR_NONE, MFX_ERR_MEMORY_ALLOC (null argument, no frames asked for, or more frames
    // than a shared allocation has), MFX_ERR_UNSUPPORTED (request refused by ValidateRequest)
    // or the error of CreateFrames. A refused request leaves the records as they were.
    mfxStatus AllocateFrames(mfxFrameAllocRequest* request, mfxFrameAllocResponse* response) override;
    // MFX_ERR_NONE, MFX_ERR_INVALID_HANDLE (null or not a response of this allocator) or the
    // error of FreeResponse. A shared allocation is freed by the last of its users.
    mfxStatus ReleaseFrames(mfxFrameAllocResponse* response) override;

protected:
    BaseFrameAllocator();

    // MFX_ERR_NULL_PTR, MFX_ERR_NONE for a request naming who it is for, else MFX_ERR_UNSUPPORTED.
    virtual mfxStatus ValidateRequest(mfxFrameAllocRequest* request);
    // Frees the memory of one response, its id array included, and clears its mids.
    virtual mfxStatus FreeResponse(mfxFrameAllocResponse* response) = 0;
    // Allocates request->NumFrameSuggested frames into response (mids and NumFrameActual).
    virtual mfxStatus CreateFrames(mfxFrameAllocRequest* request, mfxFrameAllocResponse* response) = 0;

private:
    struct SharedResponse {
        mfxFrameAllocResponse response{};
        mfxU16 cropW = 0;
        mfxU16 cropH = 0;
        mfxU32 refCount = 0;
        mfxU16 type = 0;  // the request's origin bits
    };

    mfxStatus AllocateShared(mfxFrameAllocRequest* request, mfxFrameAllocResponse* response);
    mfxStatus AllocatePrivate(mfxFrameAllocRequest* request, mfxFrameAllocResponse* response);
    // Frees the recorded copy, which is certain to be ours, and clears the caller's mids,
    // which are the same array for any caller that kept the response it was given.
    mfxStatus FreeRecorded(mfxFrameAllocResponse* recorded, mfxFrameAllocResponse* response);

    std::list<mfxFrameAllocResponse> privateResponses_;
    std::list<SharedResponse> sharedResponses_;
};

}  // namespace qivo
