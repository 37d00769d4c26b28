/*
 * Allocates frames as Direct3D 11 textures, or a staging buffer for P8, and names each frame by a
 * small integer id counted from 1 across requests. CreateFrames has CreateTextures make one
 * texture per frame, or one texture array whose slices are the frames, plus one CPU-readable
 * staging texture per frame; it then appends the resource to resources_ and adds one memIdMap_
 * entry per id pointing at it. Resolve turns an id, plain or wrapped with an access mode, back
 * into texture, slice and staging texture. Locking copies the slice into its staging texture and
 * maps it, and unlocking copies it back. FreeResponse drops a request's textures but keeps its ids
 * listed until no request is left allocated.
 */
#include "devices/win32/D3D11FrameAllocator.h"

#include <cstdio>
#include <new>

#include <windows.h>

#include "devices/PlaneLayout.h"

namespace qivo {
namespace {

using Microsoft::WRL::ComPtr;

// A request must name at least one of these origins to pass ValidateRequest.
constexpr mfxU16 kOriginMask =
    MFX_MEMTYPE_FROM_ENCODE | MFX_MEMTYPE_FROM_DECODE | MFX_MEMTYPE_FROM_VPPIN | MFX_MEMTYPE_FROM_VPPOUT;
// The top bit of a pointer-sized value: a memory id with it set is, once the bit is cleared, the
// address of a D3D11MemIdAccess that carries the plain id and an access mode.
constexpr std::uintptr_t kAccessIdBit = std::uintptr_t{1} << (sizeof(std::uintptr_t) * 8 - 1);

// Both P8 FourCCs give DXGI_FORMAT_P8; CreateTextures tells them apart by FourCC and makes a
// staging buffer for MFX_FOURCC_P8. On false, format is left unset.
bool FormatOf(mfxU32 fourCC, DXGI_FORMAT* format) {
    switch (fourCC) {
        case MFX_FOURCC_NV12: *format = DXGI_FORMAT_NV12; return true;
        case MFX_FOURCC_P010: *format = DXGI_FORMAT_P010; return true;
        case MFX_FOURCC_YUY2: *format = DXGI_FORMAT_YUY2; return true;
        case MFX_FOURCC_RGB4: *format = DXGI_FORMAT_B8G8R8A8_UNORM; return true;
        case MFX_FOURCC_A2RGB10: *format = DXGI_FORMAT_R10G10B10A2_UNORM; return true;
        case MFX_FOURCC_P8_TEXTURE: *format = DXGI_FORMAT_P8; return true;
        case MFX_FOURCC_P8: *format = DXGI_FORMAT_P8; return true;  // a buffer, not a texture
        default: return false;
    }
}

// The FourCC whose layout a lockable texture format has. The opaque 4:2:0 format is laid out
// as YV12 is; P8 is a texture or a buffer, one plane either way.
bool LockableAs(DXGI_FORMAT format, mfxU32* fourCC) {
    // Picks the SetPlanes layout from the texture's actual format, which also covers formats
    // FormatOf never produces, such as the opaque 4:2:0 format and the R16 formats.
    switch (format) {
        case DXGI_FORMAT_NV12: *fourCC = MFX_FOURCC_NV12; return true;
        case DXGI_FORMAT_420_OPAQUE: *fourCC = MFX_FOURCC_YV12; return true;
        case DXGI_FORMAT_YUY2: *fourCC = MFX_FOURCC_YUY2; return true;
        case DXGI_FORMAT_B8G8R8A8_UNORM: *fourCC = MFX_FOURCC_RGB4; return true;
        case DXGI_FORMAT_R10G10B10A2_UNORM: *fourCC = MFX_FOURCC_A2RGB10; return true;
        case DXGI_FORMAT_R16_UNORM:
        case DXGI_FORMAT_R16_UINT: *fourCC = MFX_FOURCC_R16; return true;
        case DXGI_FORMAT_P8: *fourCC = MFX_FOURCC_P8; return true;
        default: return false;
    }
}

}  // namespace

// The qualified call runs this class's close, releasing every texture and the context before the
// members are destroyed.
D3D11FrameAllocator::~D3D11FrameAllocator() { D3D11FrameAllocator::CloseAllocator(); }

// Any parameters that are not D3D11AllocatorParams, or that carry no device, are refused. The
// context is reset and fetched again, so a second InitAllocator takes the new device's immediate
// context.
mfxStatus D3D11FrameAllocator::InitAllocator(mfxAllocatorParams* params) {
    const auto* d3d11Params = dynamic_cast<D3D11AllocatorParams*>(params);
    if (!d3d11Params || !d3d11Params->device) return MFX_ERR_NOT_INITIALIZED;
    device_ = d3d11Params->device;
    singleTexture_ = d3d11Params->singleTexture;
    miscFlags_ = d3d11Params->miscFlags;
    context_.Reset();
    device_->GetImmediateContext(context_.ReleaseAndGetAddressOf());
    return MFX_ERR_NONE;
}

// Clearing resources_ releases every texture, and emptying memIdMap_ as well makes the next
// CreateFrames number its ids from 1 again.
void D3D11FrameAllocator::ReleaseAll() {
    resources_.clear();
    memIdMap_.clear();
}

// Textures and the context are released whatever the base close reports, and the result is always
// MFX_ERR_NONE.
mfxStatus D3D11FrameAllocator::CloseAllocator() {
    BaseFrameAllocator::CloseAllocator();
    ReleaseAll();
    context_.Reset();
    return MFX_ERR_NONE;
}

// The base check is not consulted. A request passes only with an origin and a decoder or processor
// target: FROM_DECODE with DXVA2_DECODER_TARGET passes, while FROM_DECODE alone gives
// MFX_ERR_UNSUPPORTED.
mfxStatus D3D11FrameAllocator::ValidateRequest(mfxFrameAllocRequest* request) {
    if (!request) return MFX_ERR_NULL_PTR;
    const bool target = request->Type & (MFX_MEMTYPE_DXVA2_DECODER_TARGET | MFX_MEMTYPE_DXVA2_PROCESSOR_TARGET);
    return (request->Type & kOriginMask) && target ? MFX_ERR_NONE : MFX_ERR_UNSUPPORTED;
}

// Ids are contiguous within a request and memIdMap_[id - 1] is its owner. Example: a request whose
// ids are 5 to 8, made as one array, resolves id 7 to offset 2, texture 0 and slice 2. Made as
// four textures, id 7 resolves to texture 2, slice 0. In both cases the staging texture is
// stagingTextures[2].
bool D3D11FrameAllocator::Resolve(mfxMemId mid, Frame* frame) const {
    auto id = reinterpret_cast<std::uintptr_t>(mid);
    frame->access = 0;
    if (id & kAccessIdBit) {
        const auto* withAccess = reinterpret_cast<const D3D11MemIdAccess*>(id & ~kAccessIdBit);
        id = static_cast<std::uintptr_t>(withAccess->memId);
        frame->access = withAccess->access;
    }
    const std::uintptr_t index = id - 1;  // id 0 wraps past the end
    if (index >= memIdMap_.size()) return false;
    TextureResource* owner = memIdMap_[index];
    // A freed request keeps its map entries, so its ids are refused here through allocated, or
    // through its emptied textures.
    if (!owner || !owner->allocated || owner->ids.empty() || owner->textures.empty()) return false;
    const std::uintptr_t offset = id - reinterpret_cast<std::uintptr_t>(owner->ids.front());
    const std::size_t textures = owner->textures.size();
    frame->owner = owner;
    frame->texture = owner->textures[offset % textures].Get();
    frame->subresource = static_cast<UINT>(offset / textures);
    // Only the P8 buffer has no staging textures, so a null staging pointer sends lock and unlock
    // down the buffer path.
    frame->staging = owner->stagingTextures.empty() ? nullptr : owner->stagingTextures[offset].Get();
    return frame->texture != nullptr;
}

mfxStatus D3D11FrameAllocator::CreateTextures(const mfxFrameAllocRequest& request, TextureResource& resource) const {
    DXGI_FORMAT format;
    if (!FormatOf(request.Info.FourCC, &format)) return MFX_ERR_UNSUPPORTED;
    if (!device_) return MFX_ERR_MEMORY_ALLOC;
    const mfxU16 count = request.NumFrameSuggested;

    // One staging buffer that the CPU can read, Width times Height bytes whatever the frame count.
    // The product is taken in UINT, so 1920 by 1088 gives 2,088,960 bytes without wrapping at 16
    // bits.
    if (request.Info.FourCC == MFX_FOURCC_P8) {
        D3D11_BUFFER_DESC desc{};
        desc.ByteWidth = UINT{request.Info.Width} * request.Info.Height;
        desc.Usage = D3D11_USAGE_STAGING;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        ComPtr<ID3D11Buffer> buffer;
        if (FAILED(device_->CreateBuffer(&desc, nullptr, &buffer))) return MFX_ERR_MEMORY_ALLOC;
        resource.textures.emplace_back(std::move(buffer));
        return MFX_ERR_NONE;
    }

    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = request.Info.Width;
    desc.Height = request.Info.Height;
    desc.MipLevels = 1;
    // With singleTexture every frame is a slice of one array of count slices; otherwise each
    // texture has a single slice.
    desc.ArraySize = singleTexture_ ? count : 1;
    desc.Format = format;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.MiscFlags = miscFlags_;
    desc.BindFlags = D3D11_BIND_DECODER;
    // Formats the video processor writes are bound as render targets instead of decoder outputs:
    // YUY2 input to VPP, the two RGB formats, and any VPP output or processor target.
    const bool renderTarget =
        ((request.Type & MFX_MEMTYPE_FROM_VPPIN) && format == DXGI_FORMAT_YUY2) ||
        format == DXGI_FORMAT_B8G8R8A8_UNORM || format == DXGI_FORMAT_R10G10B10A2_UNORM ||
        (request.Type & (MFX_MEMTYPE_FROM_VPPOUT | MFX_MEMTYPE_DXVA2_PROCESSOR_TARGET));
    if (renderTarget) {
        desc.BindFlags = D3D11_BIND_RENDER_TARGET;
        // A render-target array of more than 2 slices, which only singleTexture can ask for, is
        // refused as MFX_ERR_MEMORY_ALLOC.
        if (desc.ArraySize > 2) return MFX_ERR_MEMORY_ALLOC;
    }
    if (format == DXGI_FORMAT_P8) desc.BindFlags = 0;

    // count / ArraySize gives count textures of one slice each, or a single array: 4 frames with
    // singleTexture give ArraySize 4 and one pass of this loop.
    for (UINT i = 0; i < count / desc.ArraySize; ++i) {
        ComPtr<ID3D11Texture2D> texture;
        if (const HRESULT result = device_->CreateTexture2D(&desc, nullptr, &texture); FAILED(result)) {
            if (GetConsoleWindow())
                std::fprintf(stderr, "\nERROR: CreateTexture2D(%d) failed, hr = 0x%08lx\n", static_cast<int>(i),
                             static_cast<unsigned long>(static_cast<ULONG>(result)));
            return MFX_ERR_MEMORY_ALLOC;
        }
        resource.textures.emplace_back(std::move(texture));
    }

    // The staging description keeps the format and size but is one unbound slice the CPU can read.
    // There is one staging texture per frame even for an array, so each frame has its own texture
    // to map.
    desc.ArraySize = 1;
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    for (UINT i = 0; i < count; ++i) {
        ComPtr<ID3D11Texture2D> staging;
        if (const HRESULT result = device_->CreateTexture2D(&desc, nullptr, &staging); FAILED(result)) {
            if (GetConsoleWindow())
                std::fprintf(stderr, "\nERROR: Create staging texture(%d) failed hr = 0x%X\n", static_cast<int>(i),
                             static_cast<unsigned>(result));
            return MFX_ERR_MEMORY_ALLOC;
        }
        resource.stagingTextures.emplace_back(std::move(staging));
    }
    return MFX_ERR_NONE;
}

mfxStatus D3D11FrameAllocator::CreateFrames(mfxFrameAllocRequest* request, mfxFrameAllocResponse* response) {
    TextureResource resource;
    // On failure the local resource goes out of scope and releases whatever textures were already
    // made.
    if (const mfxStatus status = CreateTextures(*request, resource); status != MFX_ERR_NONE) return status;

    const mfxU16 count = request->NumFrameSuggested;
    // Ids carry on after the last id of the newest request, so map index and id stay one apart. A
    // first request of 3 frames gets ids 1 to 3, a second of 2 gets ids 4 and 5, with map entries
    // 0 to 4.
    const std::uintptr_t first =
        resources_.empty() ? 1 : reinterpret_cast<std::uintptr_t>(resources_.back().ids.back()) + 1;
    resource.ids.reserve(count);
    for (mfxU16 i = 0; i < count; ++i) resource.ids.push_back(reinterpret_cast<mfxMemId>(first + i));
    resource.allocated = true;

    // Room in the map first, so that nothing below can fail half-way.
    memIdMap_.reserve(memIdMap_.size() + count);
    // The map entries point at the listed copy, not at the local resource that was moved from.
    TextureResource& listed = resources_.emplace_back(std::move(resource));
    for (mfxU16 i = 0; i < count; ++i) memIdMap_.push_back(&listed);
    // The id array belongs to the allocator rather than the caller, so FreeResponse clears the
    // pointer and never deletes it.
    response->mids = listed.ids.data();
    response->NumFrameActual = count;
    return MFX_ERR_NONE;
}

// Resolving the first id is enough, since every frame of a response shares one owner; an unknown
// first id gives MFX_ERR_NULL_PTR. The owner is only marked free. Once no request is left
// allocated, everything is cleared.
mfxStatus D3D11FrameAllocator::FreeResponse(mfxFrameAllocResponse* response) {
    if (!response) return MFX_ERR_NULL_PTR;
    if (!response->mids || response->NumFrameActual == 0) return MFX_ERR_NONE;
    Frame frame;
    if (!Resolve(response->mids[0], &frame)) return MFX_ERR_NULL_PTR;
    frame.owner->textures.clear();
    frame.owner->stagingTextures.clear();
    frame.owner->allocated = false;
    // The ids stay listed (and valid) until nothing is allocated; then they start again at 1.
    response->mids = nullptr;
    for (const TextureResource& resource : resources_)
        if (resource.allocated) return MFX_ERR_NONE;
    ReleaseAll();
    return MFX_ERR_NONE;
}

// An unknown id is refused before a missing data pointer, and both before a missing context, each
// as its own error.
mfxStatus D3D11FrameAllocator::LockFrameData(mfxMemId mid, mfxFrameData* data) {
    Frame frame;
    if (!Resolve(mid, &frame)) return MFX_ERR_LOCK_MEMORY;
    if (!data) return MFX_ERR_NULL_PTR;
    if (!context_) return MFX_ERR_LOCK_MEMORY;

    D3D11_MAPPED_SUBRESOURCE mapped;
    // The buffer path keeps this FourCC and a height of 0, since SetPlanes needs no second plane
    // for P8.
    mfxU32 fourCC = MFX_FOURCC_P8;  // a buffer, which has no staging texture
    UINT height = 0;
    if (frame.staging) {
        D3D11_TEXTURE2D_DESC desc;
        static_cast<ID3D11Texture2D*>(frame.texture)->GetDesc(&desc);
        if (!LockableAs(desc.Format, &fourCC)) return MFX_ERR_LOCK_MEMORY;
        height = desc.Height;
        // An access of 0 means both read and write. A write-only lock skips the copy into the
        // staging texture, since the unlock overwrites the slice anyway.
        if (frame.access == 0 || (frame.access & D3D11MemIdAccess::kRead))
            context_->CopySubresourceRegion(frame.staging, 0, 0, 0, 0, frame.texture, frame.subresource, nullptr);
        HRESULT result;
        // With DO_NOT_WAIT, Map returns DXGI_ERROR_WAS_STILL_DRAWING while the copy is still
        // pending, so the loop retries until the map completes or fails.
        do {
            result = context_->Map(frame.staging, 0, D3D11_MAP_READ, D3D11_MAP_FLAG_DO_NOT_WAIT, &mapped);
        } while (result == DXGI_ERROR_WAS_STILL_DRAWING);
        if (FAILED(result)) {
            if (GetConsoleWindow())
                std::fprintf(stderr, "\nERROR: m_pDeviceContext->Map = 0x%08lx\n",
                             static_cast<unsigned long>(static_cast<ULONG>(result)));
            return MFX_ERR_LOCK_MEMORY;
        }
    } else if (FAILED(context_->Map(frame.texture, frame.subresource, D3D11_MAP_READ, D3D11_MAP_FLAG_DO_NOT_WAIT,
                                    &mapped))) {
        return MFX_ERR_LOCK_MEMORY;
    }
    // The height places the second plane after height rows of RowPitch bytes: an NV12 texture 1088
    // rows high with a RowPitch of 2048 has its UV plane at pData plus 2,228,224.
    SetPlanes(fourCC, static_cast<mfxU8*>(mapped.pData), mapped.RowPitch, height, data);
    return MFX_ERR_NONE;
}

// A bad id or a missing context gives MFX_ERR_LOCK_MEMORY, as in LockFrameData.
mfxStatus D3D11FrameAllocator::UnlockFrameData(mfxMemId mid, mfxFrameData* data) {
    Frame frame;
    if (!Resolve(mid, &frame) || !context_) return MFX_ERR_LOCK_MEMORY;
    if (frame.staging) {
        // The staging texture is unmapped before the copy below reads it, and the copy runs only
        // when the lock allowed writing. A read-only lock leaves the slice as it was.
        context_->Unmap(frame.staging, 0);
        if (frame.access == 0 || (frame.access & D3D11MemIdAccess::kWrite))
            context_->CopySubresourceRegion(frame.texture, frame.subresource, 0, 0, 0, frame.staging, 0, nullptr);
    } else {
        // The buffer path maps the buffer itself, so unmapping it is all there is to undo.
        context_->Unmap(frame.texture, frame.subresource);
    }
    // data is optional here; when given, its pitch and planes are cleared.
    if (data) ClearPlanes(data);
    return MFX_ERR_NONE;
}

// handle must have room for an mfxHDLPair, since two handles are written through it. A missing
// handle or an unknown id gives MFX_ERR_INVALID_HANDLE.
mfxStatus D3D11FrameAllocator::GetNativeHandle(mfxMemId mid, mfxHDL* handle) {
    if (!handle) return MFX_ERR_INVALID_HANDLE;
    Frame frame;
    if (!Resolve(mid, &frame)) return MFX_ERR_INVALID_HANDLE;
    auto* pair = reinterpret_cast<mfxHDLPair*>(handle);
    pair->first = frame.texture;
    // The second handle is the slice index stored as a pointer-sized integer: a texture array and
    // 2 for the third frame of an array, or 0 for a frame with a texture of its own.
    pair->second = reinterpret_cast<mfxHDL>(static_cast<std::uintptr_t>(frame.subresource));
    return MFX_ERR_NONE;
}

}  // namespace qivo
