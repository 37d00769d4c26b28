/*
 * Allocates decoder and processor frames as Direct3D 11 textures and gives the SDK small integer
 * ids for them. CreateFrames builds a TextureResource holding GPU textures plus one CPU-readable
 * staging texture per frame. It numbers the frames with consecutive ids that continue after the
 * last resource's, and lists the resource once per frame in memIdMap_, so id n sits at index n -
 * 1. Resolve turns an id back into texture, array slice and staging texture, and Lock, Unlock and
 * GetNativeHandle all go through it. InitAllocator must run first, since it supplies the device
 * and the immediate context that later calls use.
 */
#include "devices/D3D11FrameAllocator.h"

#include <cstdio>
#include <new>

#include "devices/PlaneLayout.h"
#include "platform/d3d/ConsoleWindow.h"

namespace qivo {
namespace {

// ValidateRequest accepts a request only if it names at least one of these origins.
constexpr mfxU16 kOriginMask =
    MFX_MEMTYPE_FROM_ENCODE | MFX_MEMTYPE_FROM_DECODE | MFX_MEMTYPE_FROM_VPPIN | MFX_MEMTYPE_FROM_VPPOUT;
// The top bit of a pointer-sized integer, bit 63 on 64-bit builds. Plain ids are counters starting
// at 1, so Resolve reads an id with this bit set as the address of a D3D11MemIdAccess that carries
// the real id and an access mask.
constexpr std::uintptr_t kAccessIdBit = std::uintptr_t{1} << (sizeof(std::uintptr_t) * 8 - 1);

// Gives the texture format to create for a request's FourCC; false makes CreateTextures answer
// MFX_ERR_UNSUPPORTED. Both P8 FourCCs give kP8, and CreateTextures tells them apart by FourCC.
bool FormatOf(mfxU32 fourCC, d3d::DxgiFormat* format) {
    switch (fourCC) {
        case MFX_FOURCC_NV12: *format = d3d::DxgiFormat::kNV12; return true;
        case MFX_FOURCC_P010: *format = d3d::DxgiFormat::kP010; return true;
        case MFX_FOURCC_YUY2: *format = d3d::DxgiFormat::kYUY2; return true;
        case MFX_FOURCC_RGB4: *format = d3d::DxgiFormat::kB8G8R8A8Unorm; return true;
        case MFX_FOURCC_A2RGB10: *format = d3d::DxgiFormat::kR10G10B10A2Unorm; return true;
        case MFX_FOURCC_P8_TEXTURE: *format = d3d::DxgiFormat::kP8; return true;
        case MFX_FOURCC_P8: *format = d3d::DxgiFormat::kP8; return true;  // a buffer, not a texture
        default: return false;
    }
}

// The FourCC whose layout a lockable texture format has. The opaque 4:2:0 format is laid out
// as YV12 is; P8 is a texture or a buffer, one plane either way.
bool LockableAs(d3d::DxgiFormat format, mfxU32* fourCC) {
    switch (format) {
        case d3d::DxgiFormat::kNV12: *fourCC = MFX_FOURCC_NV12; return true;
        case d3d::DxgiFormat::k420Opaque: *fourCC = MFX_FOURCC_YV12; return true;
        case d3d::DxgiFormat::kYUY2: *fourCC = MFX_FOURCC_YUY2; return true;
        case d3d::DxgiFormat::kB8G8R8A8Unorm: *fourCC = MFX_FOURCC_RGB4; return true;
        case d3d::DxgiFormat::kR10G10B10A2Unorm: *fourCC = MFX_FOURCC_A2RGB10; return true;
        // Both 16-bit single-channel formats are read with the R16 layout.
        case d3d::DxgiFormat::kR16Unorm:
        case d3d::DxgiFormat::kR16Uint: *fourCC = MFX_FOURCC_R16; return true;
        case d3d::DxgiFormat::kP8: *fourCC = MFX_FOURCC_P8; return true;
        default: return false;
    }
}

}  // namespace

// The qualified call runs this class's CloseAllocator without virtual dispatch, so textures and
// the context are released before the members are destroyed.
D3D11FrameAllocator::~D3D11FrameAllocator() { D3D11FrameAllocator::CloseAllocator(); }

// params must really be D3D11AllocatorParams with a device. Anything else, null included, returns
// MFX_ERR_NOT_INITIALIZED before any member changes. A later call swaps in the new device and
// context.
mfxStatus D3D11FrameAllocator::InitAllocator(mfxAllocatorParams* params) {
    const auto* d3d11Params = dynamic_cast<D3D11AllocatorParams*>(params);
    if (!d3d11Params || !d3d11Params->device) return MFX_ERR_NOT_INITIALIZED;
    device_ = d3d11Params->device;
    singleTexture_ = d3d11Params->singleTexture;
    miscFlags_ = d3d11Params->miscFlags;
    // Reset before Receive, so a context from an earlier call is released rather than overwritten.
    context_.Reset();
    device_->GetImmediateContext(context_.Receive());
    return MFX_ERR_NONE;
}

// Drops every resource and the id map together. Because CreateFrames numbers from 1 when
// resources_ is empty, ids start again at 1 after this.
void D3D11FrameAllocator::ReleaseAll() {
    resources_.clear();
    memIdMap_.clear();
}

mfxStatus D3D11FrameAllocator::CloseAllocator() {
    BaseFrameAllocator::CloseAllocator();
    ReleaseAll();
    context_.Reset();
    return MFX_ERR_NONE;
}

mfxStatus D3D11FrameAllocator::ValidateRequest(mfxFrameAllocRequest* request) {
    if (!request) return MFX_ERR_NULL_PTR;
    // Example: FROM_DECODE | DXVA2_DECODER_TARGET passes. DECODER_TARGET with no origin flag, or
    // FROM_DECODE with no target flag, gives MFX_ERR_UNSUPPORTED.
    const bool target = request->Type & (MFX_MEMTYPE_DXVA2_DECODER_TARGET | MFX_MEMTYPE_DXVA2_PROCESSOR_TARGET);
    return (request->Type & kOriginMask) && target ? MFX_ERR_NONE : MFX_ERR_UNSUPPORTED;
}

// Fills frame from a plain id or an access-wrapped one. The index check rejects ids never issued
// or issued before a ReleaseAll. The allocated check rejects ids of a response already freed,
// whose map entries stay listed.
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
    if (!owner || !owner->allocated || owner->ids.empty() || owner->textures.empty()) return false;
    // offset is the frame's position within its own response. Example with 4 frames: singleTexture
    // gives one texture of 4 slices, so offset 2 is texture 0, slice 2; otherwise there are 4
    // one-slice textures, so offset 2 is texture 2, slice 0. There is one staging texture per
    // frame either way, so staging is indexed by offset alone.
    const std::uintptr_t offset = id - reinterpret_cast<std::uintptr_t>(owner->ids.front());
    const std::size_t textures = owner->textures.size();
    frame->owner = owner;
    frame->texture = owner->textures[offset % textures].Get();
    frame->subresource = static_cast<std::uint32_t>(offset / textures);
    frame->staging = owner->stagingTextures.empty() ? nullptr : owner->stagingTextures[offset].Get();
    return frame->texture != nullptr;
}

// On failure, whatever was already made stays in resource, and the caller's local copy drops it.
mfxStatus D3D11FrameAllocator::CreateTextures(const mfxFrameAllocRequest& request, TextureResource& resource) const {
    d3d::DxgiFormat format;
    if (!FormatOf(request.Info.FourCC, &format)) return MFX_ERR_UNSUPPORTED;
    if (!device_) return MFX_ERR_MEMORY_ALLOC;
    const mfxU16 count = request.NumFrameSuggested;

    // P8 becomes a CPU-readable staging buffer of width times height bytes. It is stored among
    // textures with no staging copy, so LockFrameData maps it directly.
    if (request.Info.FourCC == MFX_FOURCC_P8) {
        d3d::BufferDesc desc;
        desc.byteWidth = std::uint32_t{request.Info.Width} * request.Info.Height;
        desc.usage = d3d::kUsageStaging;
        desc.cpuAccessFlags = d3d::kCpuAccessRead;
        d3d::RefPtr<d3d::Buffer> buffer;
        if (d3d::Failed(device_->CreateBuffer(&desc, nullptr, buffer.Receive()))) return MFX_ERR_MEMORY_ALLOC;
        resource.textures.emplace_back(d3d::RefPtr<d3d::Resource>::Share(buffer.Get()));
        return MFX_ERR_NONE;
    }

    d3d::Texture2DDesc desc;
    desc.width = request.Info.Width;
    desc.height = request.Info.Height;
    desc.mipLevels = 1;
    // With singleTexture, one texture array holds all count frames as slices; otherwise each frame
    // gets a texture of its own.
    desc.arraySize = singleTexture_ ? count : 1;
    desc.format = format;
    desc.usage = d3d::kUsageDefault;
    desc.miscFlags = miscFlags_;
    desc.bindFlags = d3d::kBindDecoder;
    // These frames are bound as render targets instead of decoder outputs: frames that video
    // processing writes into, RGB formats, and YUY2 input to processing.
    const bool renderTarget =
        ((request.Type & MFX_MEMTYPE_FROM_VPPIN) && format == d3d::DxgiFormat::kYUY2) ||
        format == d3d::DxgiFormat::kB8G8R8A8Unorm || format == d3d::DxgiFormat::kR10G10B10A2Unorm ||
        (request.Type & (MFX_MEMTYPE_FROM_VPPOUT | MFX_MEMTYPE_DXVA2_PROCESSOR_TARGET));
    if (renderTarget) {
        desc.bindFlags = d3d::kBindRenderTarget;
        // Render-target arrays of more than two slices are refused, so with singleTexture a
        // render-target request succeeds only for one or two frames.
        if (desc.arraySize > 2) return MFX_ERR_MEMORY_ALLOC;
    }
    if (format == d3d::DxgiFormat::kP8) desc.bindFlags = 0;

    // count / arraySize is 1 for a texture array and count otherwise.
    for (std::uint32_t i = 0; i < count / desc.arraySize; ++i) {
        d3d::RefPtr<d3d::Texture2D> texture;
        const d3d::Result result = device_->CreateTexture2D(&desc, nullptr, texture.Receive());
        if (d3d::Failed(result)) {
            if (d3d::HasConsoleWindow())
                std::fprintf(stderr, "\nERROR: CreateTexture2D(%d) failed, hr = 0x%08lx\n", static_cast<int>(i),
                             static_cast<unsigned long>(static_cast<std::uint32_t>(result)));
            return MFX_ERR_MEMORY_ALLOC;
        }
        resource.textures.emplace_back(d3d::RefPtr<d3d::Resource>::Share(texture.Get()));
    }

    // Staging copies: one single-slice texture per frame that the CPU can map for reading, with no
    // bind or misc flags.
    desc.arraySize = 1;
    desc.usage = d3d::kUsageStaging;
    desc.bindFlags = 0;
    desc.cpuAccessFlags = d3d::kCpuAccessRead;
    desc.miscFlags = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        d3d::RefPtr<d3d::Texture2D> staging;
        const d3d::Result result = device_->CreateTexture2D(&desc, nullptr, staging.Receive());
        if (d3d::Failed(result)) {
            if (d3d::HasConsoleWindow())
                std::fprintf(stderr, "\nERROR: Create staging texture(%d) failed hr = 0x%X\n", static_cast<int>(i),
                             static_cast<unsigned>(result));
            return MFX_ERR_MEMORY_ALLOC;
        }
        resource.stagingTextures.emplace_back(std::move(staging));
    }
    return MFX_ERR_NONE;
}

// Example: a first request for 4 frames gets ids 1 to 4 at map indices 0 to 3; a second request
// for 3 gets ids 5 to 7 at indices 4 to 6.
mfxStatus D3D11FrameAllocator::CreateFrames(mfxFrameAllocRequest* request, mfxFrameAllocResponse* response) {
    TextureResource resource;
    if (const mfxStatus status = CreateTextures(*request, resource); status != MFX_ERR_NONE) return status;

    const mfxU16 count = request->NumFrameSuggested;
    const std::uintptr_t first =
        resources_.empty() ? 1 : reinterpret_cast<std::uintptr_t>(resources_.back().ids.back()) + 1;
    resource.ids.reserve(count);
    for (mfxU16 i = 0; i < count; ++i) resource.ids.push_back(reinterpret_cast<mfxMemId>(first + i));
    resource.allocated = true;

    // Room in the map first, so that nothing below can fail half-way.
    memIdMap_.reserve(memIdMap_.size() + count);
    TextureResource& listed = resources_.emplace_back(std::move(resource));
    for (mfxU16 i = 0; i < count; ++i) memIdMap_.push_back(&listed);
    response->mids = listed.ids.data();
    response->NumFrameActual = count;
    return MFX_ERR_NONE;
}

// Every id of a response maps to the same owner, so resolving mids[0] is enough to free the whole
// response's textures.
mfxStatus D3D11FrameAllocator::FreeResponse(mfxFrameAllocResponse* response) {
    if (!response) return MFX_ERR_NULL_PTR;
    // An empty response, or one already freed (mids is set to null below), is not an error.
    if (!response->mids || response->NumFrameActual == 0) return MFX_ERR_NONE;
    Frame frame;
    if (!Resolve(response->mids[0], &frame)) return MFX_ERR_NULL_PTR;
    frame.owner->textures.clear();
    frame.owner->stagingTextures.clear();
    frame.owner->allocated = false;
    // The ids stay listed (and valid) until nothing is allocated; then they start again at 1.
    response->mids = nullptr;
    // The id map and resources are dropped only once no response is still allocated.
    for (const TextureResource& resource : resources_)
        if (resource.allocated) return MFX_ERR_NONE;
    ReleaseAll();
    return MFX_ERR_NONE;
}

mfxStatus D3D11FrameAllocator::LockFrameData(mfxMemId mid, mfxFrameData* data) {
    Frame frame;
    if (!Resolve(mid, &frame)) return MFX_ERR_LOCK_MEMORY;
    if (!data) return MFX_ERR_NULL_PTR;
    if (!context_) return MFX_ERR_LOCK_MEMORY;

    d3d::MappedSubresource mapped;
    // The staging path replaces this with the texture's own layout. A buffer keeps P8, whose
    // single plane needs no height, which is why height may stay 0.
    mfxU32 fourCC = MFX_FOURCC_P8;  // a buffer, which has no staging texture
    std::uint32_t height = 0;
    if (frame.staging) {
        d3d::Texture2DDesc desc;
        static_cast<d3d::Texture2D*>(frame.texture)->GetDesc(&desc);
        if (!LockableAs(desc.format, &fourCC)) return MFX_ERR_LOCK_MEMORY;
        height = desc.height;
        // With no access given, or with read access, the GPU frame is first copied into its
        // staging texture so the CPU sees current content; write-only access skips the copy.
        if (frame.access == 0 || (frame.access & D3D11MemIdAccess::kRead))
            context_->CopySubresourceRegion(frame.staging, 0, 0, 0, 0, frame.texture, frame.subresource, nullptr);
        d3d::Result result;
        // DoNotWait returns kWasStillDrawing while the copy is pending, so this loops until the
        // map succeeds or fails in some other way.
        do {
            result = context_->Map(frame.staging, 0, d3d::kMapRead, d3d::kMapFlagDoNotWait, &mapped);
        } while (result == d3d::kWasStillDrawing);
        if (d3d::Failed(result)) {
            if (d3d::HasConsoleWindow())
                std::fprintf(stderr, "\nERROR: m_pDeviceContext->Map = 0x%08lx\n",
                             static_cast<unsigned long>(static_cast<std::uint32_t>(result)));
            return MFX_ERR_LOCK_MEMORY;
        }
    } else if (d3d::Failed(context_->Map(frame.texture, frame.subresource, d3d::kMapRead, d3d::kMapFlagDoNotWait,
                                         &mapped))) {
        return MFX_ERR_LOCK_MEMORY;
    }
    SetPlanes(fourCC, static_cast<mfxU8*>(mapped.data), mapped.rowPitch, height, data);
    return MFX_ERR_NONE;
}

// Reverses LockFrameData: it unmaps, then, with no access given or with write access, copies the
// staging content back into the frame's texture slice.
mfxStatus D3D11FrameAllocator::UnlockFrameData(mfxMemId mid, mfxFrameData* data) {
    Frame frame;
    if (!Resolve(mid, &frame) || !context_) return MFX_ERR_LOCK_MEMORY;
    if (frame.staging) {
        context_->Unmap(frame.staging, 0);
        if (frame.access == 0 || (frame.access & D3D11MemIdAccess::kWrite))
            context_->CopySubresourceRegion(frame.texture, frame.subresource, 0, 0, 0, frame.staging, 0, nullptr);
    } else {
        context_->Unmap(frame.texture, frame.subresource);
    }
    if (data) ClearPlanes(data);
    return MFX_ERR_NONE;
}

// handle must point at room for an mfxHDLPair. first gets the texture and second the array slice
// as an integer, which is 0 unless singleTexture.
mfxStatus D3D11FrameAllocator::GetNativeHandle(mfxMemId mid, mfxHDL* handle) {
    if (!handle) return MFX_ERR_INVALID_HANDLE;
    Frame frame;
    if (!Resolve(mid, &frame)) return MFX_ERR_INVALID_HANDLE;
    auto* pair = reinterpret_cast<mfxHDLPair*>(handle);
    pair->first = frame.texture;
    pair->second = reinterpret_cast<mfxHDL>(static_cast<std::uintptr_t>(frame.subresource));
    return MFX_ERR_NONE;
}

}  // namespace qivo
