#include "devices/BaseFrameAllocator.h"

#include <new>

namespace qivo {
namespace {

constexpr mfxU16 kOriginMask =
    MFX_MEMTYPE_FROM_ENCODE | MFX_MEMTYPE_FROM_DECODE | MFX_MEMTYPE_FROM_VPPIN | MFX_MEMTYPE_FROM_VPPOUT;
static_assert(kOriginMask == 0x0F00);

bool IsDecoderOutput(mfxU16 type) {
    return (type & MFX_MEMTYPE_EXTERNAL_FRAME) && (type & MFX_MEMTYPE_FROM_DECODE);
}

// Responses are told apart by their first frame. The counts are compared first so that an
// empty id array is never read.
bool SameResponse(const mfxFrameAllocResponse& a, const mfxFrameAllocResponse& b) {
    return a.mids && b.mids && a.NumFrameActual == b.NumFrameActual && a.NumFrameActual > 0 &&
           a.mids[0] == b.mids[0];
}

}  // namespace

BaseFrameAllocator::BaseFrameAllocator() = default;

BaseFrameAllocator::~BaseFrameAllocator() = default;

mfxStatus BaseFrameAllocator::CloseAllocator() {
    for (SharedResponse& shared : sharedResponses_) FreeResponse(&shared.response);
    sharedResponses_.clear();
    // Emptied as well, so that closing twice (once by the owner, once by the destructor)
    // frees nothing twice.
    for (mfxFrameAllocResponse& response : privateResponses_) FreeResponse(&response);
    privateResponses_.clear();
    return MFX_ERR_NONE;
}

mfxStatus BaseFrameAllocator::AllocateFrames(mfxFrameAllocRequest* request, mfxFrameAllocResponse* response) {
    if (!request || !response || request->NumFrameSuggested == 0) return MFX_ERR_MEMORY_ALLOC;
    if (ValidateRequest(request) != MFX_ERR_NONE) return MFX_ERR_UNSUPPORTED;
    return IsDecoderOutput(request->Type) ? AllocateShared(request, response) : AllocatePrivate(request, response);
}

// The pipeline allocates the decoder's output surfaces itself, and the decoder asks for them
// again through the same table when it starts: both must get the same frames.
mfxStatus BaseFrameAllocator::AllocateShared(mfxFrameAllocRequest* request, mfxFrameAllocResponse* response) {
    for (SharedResponse& shared : sharedResponses_) {
        if (shared.cropW != request->Info.CropW || shared.cropH != request->Info.CropH) continue;
        if (request->NumFrameSuggested > shared.response.NumFrameActual) return MFX_ERR_MEMORY_ALLOC;
        ++shared.refCount;
        *response = shared.response;
        return MFX_ERR_NONE;
    }

    // The record exists before the frames do, so that frames once made are always recorded.
    std::list<SharedResponse>::iterator entry;
    try {
        entry = sharedResponses_.emplace(sharedResponses_.end());
    } catch (const std::bad_alloc&) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    const mfxStatus status = CreateFrames(request, response);
    if (status < MFX_ERR_NONE) {
        sharedResponses_.erase(entry);
        return status;
    }
    entry->response = *response;
    entry->cropW = request->Info.CropW;
    entry->cropH = request->Info.CropH;
    entry->refCount = 1;
    entry->type = request->Type & kOriginMask;
    return status;
}

mfxStatus BaseFrameAllocator::AllocatePrivate(mfxFrameAllocRequest* request, mfxFrameAllocResponse* response) {
    std::list<mfxFrameAllocResponse>::iterator entry;
    try {
        entry = privateResponses_.emplace(privateResponses_.end());
    } catch (const std::bad_alloc&) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    const mfxStatus status = CreateFrames(request, response);
    if (status < MFX_ERR_NONE) {
        privateResponses_.erase(entry);
        return status;
    }
    *entry = *response;
    return status;
}

mfxStatus BaseFrameAllocator::ReleaseFrames(mfxFrameAllocResponse* response) {
    if (!response) return MFX_ERR_INVALID_HANDLE;

    for (auto shared = sharedResponses_.begin(); shared != sharedResponses_.end(); ++shared) {
        if (!SameResponse(shared->response, *response)) continue;
        if (--shared->refCount > 0) return MFX_ERR_NONE;
        const mfxStatus status = FreeRecorded(&shared->response, response);
        sharedResponses_.erase(shared);
        return status;
    }
    for (auto recorded = privateResponses_.begin(); recorded != privateResponses_.end(); ++recorded) {
        if (!SameResponse(*recorded, *response)) continue;
        const mfxStatus status = FreeRecorded(&*recorded, response);
        privateResponses_.erase(recorded);
        return status;
    }
    return MFX_ERR_INVALID_HANDLE;
}

mfxStatus BaseFrameAllocator::FreeRecorded(mfxFrameAllocResponse* recorded, mfxFrameAllocResponse* response) {
    const mfxStatus status = FreeResponse(recorded);
    response->mids = nullptr;
    return status;
}

mfxStatus BaseFrameAllocator::ValidateRequest(mfxFrameAllocRequest* request) {
    if (!request) return MFX_ERR_NULL_PTR;
    return (request->Type & kOriginMask) ? MFX_ERR_NONE : MFX_ERR_UNSUPPORTED;
}

}  // namespace qivo
