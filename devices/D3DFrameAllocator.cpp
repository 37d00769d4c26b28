/*
 * Allocates frames as Direct3D 9 video surfaces through the decoder or processor service of a
 * device manager. InitAllocator takes the manager. CreateFrames opens the service it needs on
 * first use and keeps it until the manager changes or the allocator closes. Each mid is the
 * address of an mfxHDLPair whose first member is the surface, so Lock, Unlock and GetNativeHandle
 * read the surface straight from the id. FreeResponse frees the id array and the pair array that
 * CreateFrames handed over.
 */
#include "devices/D3DFrameAllocator.h"

#include <memory>
#include <new>
#include <vector>

#include "devices/PlaneLayout.h"

namespace qivo {
namespace {

constexpr mfxU16 kOriginMask =
    MFX_MEMTYPE_FROM_ENCODE | MFX_MEMTYPE_FROM_DECODE | MFX_MEMTYPE_FROM_VPPIN | MFX_MEMTYPE_FROM_VPPOUT;

bool FormatOf(mfxU32 fourCC, d3d::Format9* format) {
    switch (fourCC) {
        case MFX_FOURCC_NV12: *format = d3d::Format9::kNV12; return true;
        case MFX_FOURCC_YV12: *format = d3d::Format9::kYV12; return true;
        case MFX_FOURCC_YUY2: *format = d3d::Format9::kYUY2; return true;
        case MFX_FOURCC_RGB3: *format = d3d::Format9::kR8G8B8; return true;
        case MFX_FOURCC_RGB4: *format = d3d::Format9::kA8R8G8B8; return true;
        case MFX_FOURCC_A2RGB10: *format = d3d::Format9::kA2R10G10B10; return true;
        case MFX_FOURCC_P8: *format = d3d::Format9::kP8; return true;
        default: return false;
    }
}

// The FourCC whose layout a lockable surface format has.
bool LockableAs(d3d::Format9 format, mfxU32* fourCC) {
    switch (format) {
        case d3d::Format9::kNV12: *fourCC = MFX_FOURCC_NV12; return true;
        case d3d::Format9::kYV12: *fourCC = MFX_FOURCC_YV12; return true;
        case d3d::Format9::kYUY2: *fourCC = MFX_FOURCC_YUY2; return true;
        case d3d::Format9::kR8G8B8: *fourCC = MFX_FOURCC_RGB3; return true;
        case d3d::Format9::kA8R8G8B8: *fourCC = MFX_FOURCC_RGB4; return true;
        case d3d::Format9::kA2R10G10B10: *fourCC = MFX_FOURCC_A2RGB10; return true;
        case d3d::Format9::kP8: *fourCC = MFX_FOURCC_P8; return true;
        default: return false;
    }
}

// mid must be a pair address from CreateFrames; callers check for null first.
d3d::Surface9* SurfaceOf(mfxMemId mid) { return static_cast<d3d::Surface9*>(static_cast<mfxHDLPair*>(mid)->first); }

// The id array and the pair array of one response; both go to the SDK's response as raw
// pointers.
struct ResponseArrays {
    // ids[i] points at pairs[i], so ids[0] is also the start of the pair array, which is how
    // FreeResponse finds it to free.
    std::unique_ptr<mfxMemId[]> ids;
    std::unique_ptr<mfxHDLPair[]> pairs;
};

}  // namespace

D3DFrameAllocator::~D3DFrameAllocator() { D3DFrameAllocator::CloseAllocator(); }

mfxStatus D3DFrameAllocator::InitAllocator(mfxAllocatorParams* params) {
    const auto* d3dParams = dynamic_cast<D3DAllocatorParams*>(params);
    if (!d3dParams || !d3dParams->manager) return MFX_ERR_NOT_INITIALIZED;
    // Passing the same manager again keeps the open services and only updates usageFlags_.
    if (d3dParams->manager != manager_.Get()) {
        // Handles belong to the manager they were opened on.
        CloseServices();
        manager_ = d3d::RefPtr<d3d::DeviceManager9>::Share(d3dParams->manager);
    }
    usageFlags_ = d3dParams->usageFlags;
    return MFX_ERR_NONE;
}

void D3DFrameAllocator::CloseServices() {
    // Closes each pair's device handle on the manager it was opened from, which is why
    // InitAllocator calls this before replacing manager_.
    for (ServicePair* pair : {&decoder_, &processor_}) {
        if (manager_ && pair->handle) manager_->CloseDeviceHandle(pair->handle);
        pair->handle = 0;
        pair->service.Reset();
    }
}

mfxStatus D3DFrameAllocator::CloseAllocator() {
    CloseServices();
    manager_.Reset();
    return BaseFrameAllocator::CloseAllocator();
}

mfxStatus D3DFrameAllocator::ValidateRequest(mfxFrameAllocRequest* request) {
    if (!request) return MFX_ERR_NULL_PTR;
    const bool target = request->Type & (MFX_MEMTYPE_DXVA2_DECODER_TARGET | MFX_MEMTYPE_DXVA2_PROCESSOR_TARGET);
    return (request->Type & kOriginMask) && target ? MFX_ERR_NONE : MFX_ERR_UNSUPPORTED;
}

// Opens a service once; while the pair holds one, later calls return at once.
mfxStatus D3DFrameAllocator::OpenService(ServicePair& pair, d3d::InterfaceId kind) {
    if (pair.service) return MFX_ERR_NONE;
    if (!manager_) return MFX_ERR_MEMORY_ALLOC;
    if (d3d::Failed(manager_->OpenDeviceHandle(&pair.handle))) {
        pair.handle = 0;
        return MFX_ERR_MEMORY_ALLOC;
    }
    if (d3d::Failed(manager_->GetVideoService(pair.handle, kind, pair.service.ReceiveVoid()))) {
        // A handle without its service would only be closed at the end.
        manager_->CloseDeviceHandle(pair.handle);
        pair.handle = 0;
        return MFX_ERR_MEMORY_ALLOC;
    }
    return MFX_ERR_NONE;
}

mfxStatus D3DFrameAllocator::CreateFrames(mfxFrameAllocRequest* request, mfxFrameAllocResponse* response) {
    d3d::Format9 format;
    if (!FormatOf(request->Info.FourCC, &format)) return MFX_ERR_UNSUPPORTED;

    ServicePair* pair = nullptr;
    std::uint32_t target = 0;
    // When both target flags are set the decoder service is used; a request with neither is
    // unsupported.
    if (request->Type & MFX_MEMTYPE_DXVA2_DECODER_TARGET) {
        pair = &decoder_;
        target = d3d::kDecoderRenderTarget;
        if (OpenService(decoder_, d3d::kIdVideoDecoderService) != MFX_ERR_NONE) return MFX_ERR_MEMORY_ALLOC;
    } else if (request->Type & MFX_MEMTYPE_DXVA2_PROCESSOR_TARGET) {
        pair = &processor_;
        target = d3d::kProcessorRenderTarget;
        if (OpenService(processor_, d3d::kIdVideoProcessorService) != MFX_ERR_NONE) return MFX_ERR_MEMORY_ALLOC;
    } else {
        return MFX_ERR_UNSUPPORTED;
    }

    const mfxU16 count = request->NumFrameSuggested;
    ResponseArrays arrays;
    // Value-initialised, so every pair starts with a null surface and releaseMade releases only
    // the surfaces actually made.
    arrays.ids.reset(new (std::nothrow) mfxMemId[count]());
    arrays.pairs.reset(new (std::nothrow) mfxHDLPair[count]());
    if (!arrays.ids || !arrays.pairs) return MFX_ERR_MEMORY_ALLOC;
    const auto releaseMade = [&] {
        for (mfxU16 i = 0; i < count; ++i) {
            if (auto* surface = static_cast<d3d::Surface9*>(arrays.pairs[i].first)) surface->Release();
        }
    };

    d3d::VideoAccelerationService& service = *pair->service.Get();
    const mfxU32 width = request->Info.Width, height = request->Info.Height;
    if (request->Type & MFX_MEMTYPE_EXTERNAL_FRAME) {
        // The decoder's own surfaces: one creation each.
        for (mfxU16 i = 0; i < count; ++i) {
            d3d::Surface9* surface = nullptr;
            if (d3d::Failed(service.CreateSurface(width, height, 0, format, d3d::kPoolDefault, usageFlags_, target,
                                                  &surface, nullptr))) {
                releaseMade();
                return MFX_ERR_MEMORY_ALLOC;
            }
            arrays.pairs[i].first = surface;
            arrays.ids[i] = &arrays.pairs[i];
        }
    } else {
        std::vector<d3d::Surface9*> made;
        try {
            made.assign(count, nullptr);
        } catch (const std::bad_alloc&) {
            return MFX_ERR_MEMORY_ALLOC;
        }
        // made has room for count surfaces, so the count argument is the number beyond the first.
        // Example: 5 requested passes 4 here and fills 5 entries.
        if (d3d::Failed(service.CreateSurface(width, height, count - 1u, format, d3d::kPoolDefault, usageFlags_,
                                              target, made.data(), nullptr)))
            return MFX_ERR_MEMORY_ALLOC;
        for (mfxU16 i = 0; i < count; ++i) {
            arrays.pairs[i].first = made[i];
            arrays.ids[i] = &arrays.pairs[i];
        }
    }
    // Ownership of both arrays passes to the response; the pair array is reached again only
    // through mids[0].
    arrays.pairs.release();
    response->mids = arrays.ids.release();
    response->NumFrameActual = count;
    return MFX_ERR_NONE;
}

// Releases each surface, then frees the pair array through mids[0], then the id array itself.
mfxStatus D3DFrameAllocator::FreeResponse(mfxFrameAllocResponse* response) {
    if (!response) return MFX_ERR_NULL_PTR;
    if (!response->mids) return MFX_ERR_NONE;
    for (mfxU32 i = 0; i < response->NumFrameActual; ++i) {
        if (!response->mids[i]) continue;
        if (d3d::Surface9* surface = SurfaceOf(response->mids[i])) surface->Release();
    }
    delete[] static_cast<mfxHDLPair*>(response->mids[0]);
    delete[] response->mids;
    response->mids = nullptr;
    return MFX_ERR_NONE;
}

mfxStatus D3DFrameAllocator::LockFrameData(mfxMemId mid, mfxFrameData* data) {
    if (!mid || !data) return MFX_ERR_NULL_PTR;
    d3d::Surface9* surface = SurfaceOf(mid);
    if (!surface) return MFX_ERR_INVALID_HANDLE;

    d3d::SurfaceDesc desc;
    mfxU32 fourCC = 0;
    if (d3d::Failed(surface->GetDesc(&desc)) || !LockableAs(desc.format, &fourCC)) return MFX_ERR_LOCK_MEMORY;
    d3d::LockedRect locked;
    // The whole surface is locked; SetPlanes uses its pitch and height to find where each plane
    // starts.
    if (d3d::Failed(surface->LockRect(&locked, nullptr, d3d::kLockNoSystemLock))) return MFX_ERR_LOCK_MEMORY;
    SetPlanes(fourCC, static_cast<mfxU8*>(locked.bits), static_cast<std::uint32_t>(locked.pitch), desc.height, data);
    return MFX_ERR_NONE;
}

mfxStatus D3DFrameAllocator::UnlockFrameData(mfxMemId mid, mfxFrameData* data) {
    if (!mid) return MFX_ERR_NULL_PTR;
    d3d::Surface9* surface = SurfaceOf(mid);
    if (!surface) return MFX_ERR_INVALID_HANDLE;
    // Unlocking what was not locked changes nothing worth reporting.
    surface->UnlockRect();
    // Plane pointers are cleared only when data is given.
    if (data) ClearPlanes(data);
    return MFX_ERR_NONE;
}

// Unlike the Direct3D 11 allocator, handle receives the bare surface pointer, not a pair.
mfxStatus D3DFrameAllocator::GetNativeHandle(mfxMemId mid, mfxHDL* handle) {
    if (!mid || !handle) return MFX_ERR_NULL_PTR;
    *handle = SurfaceOf(mid);
    return MFX_ERR_NONE;
}

}  // namespace qivo
