/*
 * Allocates Direct3D 9 video surfaces through a DXVA2 device manager and hands each one to the SDK
 * as an mfxHDLPair whose address is the memory id. InitAllocator must run first to supply the
 * manager. CreateFrames builds one id array and one pair array per response, trying the decoder
 * service for decoder targets and otherwise using the processor service. FreeResponse releases the
 * surfaces and deletes both arrays, reaching the pair array through the first id. Device handles
 * and services are opened at first use and kept until the manager changes or the allocator closes.
 */
#include "devices/win32/D3DFrameAllocator.h"

#include <algorithm>
#include <memory>
#include <new>

#include "devices/PlaneLayout.h"

namespace qivo {
namespace {

// ValidateRequest accepts a request only if it carries at least one of these origin bits.
constexpr mfxU16 kOriginMask =
    MFX_MEMTYPE_FROM_ENCODE | MFX_MEMTYPE_FROM_DECODE | MFX_MEMTYPE_FROM_VPPIN | MFX_MEMTYPE_FROM_VPPOUT;

// NV12 and YV12 have no D3DFMT constant, so their FourCC codes serve as the surface format. Any
// other FourCC returns false and leaves format unset.
bool FormatOf(mfxU32 fourCC, D3DFORMAT* format) {
    switch (fourCC) {
        case MFX_FOURCC_NV12: *format = static_cast<D3DFORMAT>(MAKEFOURCC('N', 'V', '1', '2')); return true;
        case MFX_FOURCC_YV12: *format = static_cast<D3DFORMAT>(MAKEFOURCC('Y', 'V', '1', '2')); return true;
        case MFX_FOURCC_YUY2: *format = D3DFMT_YUY2; return true;
        case MFX_FOURCC_RGB3: *format = D3DFMT_R8G8B8; return true;
        case MFX_FOURCC_RGB4: *format = D3DFMT_A8R8G8B8; return true;
        case MFX_FOURCC_A2RGB10: *format = D3DFMT_A2R10G10B10; return true;
        case MFX_FOURCC_P8: *format = D3DFMT_P8; return true;
        default: return false;
    }
}

// The FourCC whose layout a lockable surface format has.
bool LockableAs(D3DFORMAT format, mfxU32* fourCC) {
    // This is the inverse of FormatOf for the same seven formats, so every surface this allocator
    // creates maps back to a plane layout.
    switch (static_cast<DWORD>(format)) {
        case MAKEFOURCC('N', 'V', '1', '2'): *fourCC = MFX_FOURCC_NV12; return true;
        case MAKEFOURCC('Y', 'V', '1', '2'): *fourCC = MFX_FOURCC_YV12; return true;
        case D3DFMT_YUY2: *fourCC = MFX_FOURCC_YUY2; return true;
        case D3DFMT_R8G8B8: *fourCC = MFX_FOURCC_RGB3; return true;
        case D3DFMT_A8R8G8B8: *fourCC = MFX_FOURCC_RGB4; return true;
        case D3DFMT_A2R10G10B10: *fourCC = MFX_FOURCC_A2RGB10; return true;
        case D3DFMT_P8: *fourCC = MFX_FOURCC_P8; return true;
        default: return false;
    }
}

// mid must point at an mfxHDLPair whose first member is the surface. The second member is never
// set and stays null.
IDirect3DSurface9* SurfaceOf(mfxMemId mid) {
    return static_cast<IDirect3DSurface9*>(static_cast<mfxHDLPair*>(mid)->first);
}

// The id array and the pair array of one response; both go to the SDK's response as raw
// pointers.
struct ResponseArrays {
    std::unique_ptr<mfxMemId[]> ids;
    std::unique_ptr<mfxHDLPair[]> pairs;
};

}  // namespace

// The qualified call runs this class's own close, not an override further down.
D3DFrameAllocator::~D3DFrameAllocator() { D3DFrameAllocator::CloseAllocator(); }

mfxStatus D3DFrameAllocator::InitAllocator(mfxAllocatorParams* params) {
    const auto* d3dParams = dynamic_cast<D3DAllocatorParams*>(params);
    if (!d3dParams || !d3dParams->manager) return MFX_ERR_NOT_INITIALIZED;
    // Passing the same manager again keeps the open handles and services; only the usage flags are
    // refreshed.
    if (d3dParams->manager != manager_.Get()) {
        // Handles belong to the manager they were opened on.
        CloseServices();
        manager_ = d3dParams->manager;
    }
    usageFlags_ = d3dParams->usageFlags;
    return MFX_ERR_NONE;
}

void D3DFrameAllocator::CloseServices() {
    // Each service is released before its handle is closed. The handle is cleared even when there
    // is no manager to close it on.
    for (ServicePair* pair : {&decoder_, &processor_}) {
        pair->service.Reset();
        if (manager_ && pair->handle) manager_->CloseDeviceHandle(pair->handle);
        pair->handle = nullptr;
    }
}

mfxStatus D3DFrameAllocator::CloseAllocator() {
    // The surfaces go before the services and the manager that made them.
    const mfxStatus status = BaseFrameAllocator::CloseAllocator();
    CloseServices();
    // Until InitAllocator supplies a manager again, OpenService fails with MFX_ERR_MEMORY_ALLOC.
    manager_.Reset();
    return status;
}

mfxStatus D3DFrameAllocator::ValidateRequest(mfxFrameAllocRequest* request) {
    if (!request) return MFX_ERR_NULL_PTR;
    // Both conditions must hold. For example, FROM_DECODE with DECODER_TARGET passes, while
    // FROM_DECODE alone gives MFX_ERR_UNSUPPORTED.
    const bool target = request->Type & (MFX_MEMTYPE_DXVA2_DECODER_TARGET | MFX_MEMTYPE_DXVA2_PROCESSOR_TARGET);
    return (request->Type & kOriginMask) && target ? MFX_ERR_NONE : MFX_ERR_UNSUPPORTED;
}

mfxStatus D3DFrameAllocator::OpenService(ServicePair& pair, REFIID kind) {
    // A service that is already open is reused, so each handle is opened once until CloseServices.
    if (pair.service) return MFX_ERR_NONE;
    if (!manager_) return MFX_ERR_MEMORY_ALLOC;
    if (FAILED(manager_->OpenDeviceHandle(&pair.handle))) {
        pair.handle = nullptr;
        return MFX_ERR_MEMORY_ALLOC;
    }
    if (FAILED(manager_->GetVideoService(pair.handle, kind,
                                         reinterpret_cast<void**>(pair.service.ReleaseAndGetAddressOf())))) {
        // A handle without its service would only be closed at the end.
        manager_->CloseDeviceHandle(pair.handle);
        pair.handle = nullptr;
        return MFX_ERR_MEMORY_ALLOC;
    }
    return MFX_ERR_NONE;
}

HRESULT D3DFrameAllocator::CreateSurfaces(const mfxFrameAllocRequest& request, D3DFORMAT format,
                                          IDirect3DSurface9** surfaces) {
    // A request that names both targets is treated as a decoder target.
    const bool decoderTarget = request.Type & MFX_MEMTYPE_DXVA2_DECODER_TARGET;
    const DWORD target = decoderTarget ? DXVA2_VideoDecoderRenderTarget : DXVA2_VideoProcessorRenderTarget;
    const UINT width = request.Info.Width, height = request.Info.Height;
    const mfxU16 count = request.NumFrameSuggested;
    const auto create = [&](IDirectXVideoAccelerationService& service) {
        // Without the external flag, one call makes all count surfaces; its third argument is the
        // number of back buffers, so count - 1 yields count surfaces.
        if (!(request.Type & MFX_MEMTYPE_EXTERNAL_FRAME))
            return service.CreateSurface(width, height, count - 1u, format, D3DPOOL_DEFAULT, usageFlags_, target,
                                         surfaces, nullptr);
        // The decoder's own surfaces: one creation each, those made released when one fails.
        for (mfxU16 i = 0; i < count; ++i) {
            if (const HRESULT result = service.CreateSurface(width, height, 0, format, D3DPOOL_DEFAULT, usageFlags_,
                                                             target, &surfaces[i], nullptr);
                FAILED(result)) {
                for (mfxU16 made = 0; made < i; ++made) {
                    surfaces[made]->Release();
                    surfaces[made] = nullptr;
                }
                return result;
            }
        }
        return S_OK;
    };
    if (decoderTarget && OpenService(decoder_, __uuidof(IDirectXVideoDecoderService)) == MFX_ERR_NONE) {
        const HRESULT result = create(*decoder_.service.Get());
        // Only E_NOTIMPL falls through to the processor service; success or any other failure is
        // returned as it is. The array is reset to nulls before the second attempt.
        if (result != E_NOTIMPL) return result;
        std::fill_n(surfaces, count, nullptr);
    }
    // A system without a decoding service, or whose service makes no surfaces (Wine's), has no
    // decoder on its graphics card either, so only a runtime that decodes in software, writing
    // the surfaces through locks alone, can be at work: the processing service's surfaces serve
    // it the same.
    if (OpenService(processor_, __uuidof(IDirectXVideoProcessorService)) != MFX_ERR_NONE) return E_FAIL;
    return create(*processor_.service.Get());
}

mfxStatus D3DFrameAllocator::CreateFrames(mfxFrameAllocRequest* request, mfxFrameAllocResponse* response) {
    D3DFORMAT format;
    if (!FormatOf(request->Info.FourCC, &format)) return MFX_ERR_UNSUPPORTED;
    if (!(request->Type & (MFX_MEMTYPE_DXVA2_DECODER_TARGET | MFX_MEMTYPE_DXVA2_PROCESSOR_TARGET)))
        return MFX_ERR_UNSUPPORTED;

    const mfxU16 count = request->NumFrameSuggested;
    ResponseArrays arrays;
    // The arrays are value-initialised, so every id, pair and surface pointer starts null. nothrow
    // turns an allocation failure into MFX_ERR_MEMORY_ALLOC instead of an exception, and the
    // unique_ptrs free whatever was already made on early returns.
    arrays.ids.reset(new (std::nothrow) mfxMemId[count]());
    arrays.pairs.reset(new (std::nothrow) mfxHDLPair[count]());
    std::unique_ptr<IDirect3DSurface9*[]> made(new (std::nothrow) IDirect3DSurface9*[count]());
    if (!arrays.ids || !arrays.pairs || !made) return MFX_ERR_MEMORY_ALLOC;

    // A creation that fails leaves nothing made.
    if (FAILED(CreateSurfaces(*request, format, made.get()))) return MFX_ERR_MEMORY_ALLOC;
    // Each pair takes over its surface's reference, and each id points into the single pair array.
    // So ids[0] is also the start of that array, which FreeResponse relies on.
    for (mfxU16 i = 0; i < count; ++i) {
        arrays.pairs[i].first = made[i];
        arrays.ids[i] = &arrays.pairs[i];
    }
    // From here the response owns both arrays: the id array through mids and the pair array
    // through mids[0]. made is still deleted, but it only holds the pointers.
    arrays.pairs.release();
    response->mids = arrays.ids.release();
    response->NumFrameActual = count;
    return MFX_ERR_NONE;
}

mfxStatus D3DFrameAllocator::FreeResponse(mfxFrameAllocResponse* response) {
    if (!response) return MFX_ERR_NULL_PTR;
    if (!response->mids) return MFX_ERR_NONE;
    // The surface reference taken at creation is dropped once for each id.
    for (mfxU32 i = 0; i < response->NumFrameActual; ++i) {
        if (!response->mids[i]) continue;
        if (IDirect3DSurface9* surface = SurfaceOf(response->mids[i])) surface->Release();
    }
    // mids[0] is the start of the pair array CreateFrames made, so this deletes every pair of the
    // response at once.
    delete[] static_cast<mfxHDLPair*>(response->mids[0]);
    delete[] response->mids;
    response->mids = nullptr;
    return MFX_ERR_NONE;
}

mfxStatus D3DFrameAllocator::LockFrameData(mfxMemId mid, mfxFrameData* data) {
    if (!mid || !data) return MFX_ERR_NULL_PTR;
    IDirect3DSurface9* surface = SurfaceOf(mid);
    if (!surface) return MFX_ERR_INVALID_HANDLE;

    D3DSURFACE_DESC desc;
    mfxU32 fourCC = 0;
    // The format comes from the surface itself, not from any request. A format that LockableAs
    // does not know fails the lock.
    if (FAILED(surface->GetDesc(&desc)) || !LockableAs(desc.Format, &fourCC)) return MFX_ERR_LOCK_MEMORY;
    D3DLOCKED_RECT locked;
    if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_NOSYSLOCK))) return MFX_ERR_LOCK_MEMORY;
    // SetPlanes receives the surface's own height together with the pitch of the locked rectangle.
    SetPlanes(fourCC, static_cast<mfxU8*>(locked.pBits), static_cast<std::uint32_t>(locked.Pitch), desc.Height, data);
    return MFX_ERR_NONE;
}

mfxStatus D3DFrameAllocator::UnlockFrameData(mfxMemId mid, mfxFrameData* data) {
    if (!mid) return MFX_ERR_NULL_PTR;
    IDirect3DSurface9* surface = SurfaceOf(mid);
    if (!surface) return MFX_ERR_INVALID_HANDLE;
    // Unlocking what was not locked changes nothing worth reporting.
    surface->UnlockRect();
    if (data) ClearPlanes(data);
    return MFX_ERR_NONE;
}

mfxStatus D3DFrameAllocator::GetNativeHandle(mfxMemId mid, mfxHDL* handle) {
    if (!mid || !handle) return MFX_ERR_NULL_PTR;
    *handle = SurfaceOf(mid);
    return MFX_ERR_NONE;
}

}  // namespace qivo
