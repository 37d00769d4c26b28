#include "devices/SysMemFrameAllocator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "devices/AllocatorParams.h"
#include "devices/PlaneLayout.h"
#include "devices/SysMemBufferAllocator.h"

namespace qivo {
namespace {

// A frame's buffer: the marker, a copy of the frame information, and the picture from byte 96.
constexpr mfxU32 kFrameMarker = MFX_MAKEFOURCC('F', 'R', 'M', 'E');
static_assert(kFrameMarker == 0x454D5246);
constexpr std::size_t kInfoOffset = sizeof(kFrameMarker);
constexpr std::size_t kPictureOffset = 96;
static_assert(sizeof(mfxFrameInfo) == 68);
static_assert(kInfoOffset + sizeof(mfxFrameInfo) <= kPictureOffset);

// The size of one frame's picture and the rows its planes are laid out in (PlaneLayout).
struct Layout {
    std::uint64_t pictureBytes = 0;
    std::uint64_t pitch = 0;
    std::uint64_t rows = 0;
};

// Rows and heights are rounded to 32, which every decoder's surfaces satisfy. All in 64 bits:
// a 16-bit width and height can describe a frame far beyond what a buffer can hold.
mfxStatus LayoutOf(const mfxFrameInfo& info, Layout* layout) {
    const std::uint64_t w = (std::uint64_t{info.Width} + 31) & ~std::uint64_t{31};
    const std::uint64_t h = (std::uint64_t{info.Height} + 31) & ~std::uint64_t{31};
    const std::uint64_t plane = w * h;
    const std::uint64_t chroma = (w / 2) * (h / 2);
    switch (info.FourCC) {
    case MFX_FOURCC_NV12:
    case MFX_FOURCC_YV12:
        *layout = {.pictureBytes = plane + 2 * chroma, .pitch = w, .rows = h};
        break;
    case MFX_FOURCC_P010:
        *layout = {.pictureBytes = 2 * (plane + 2 * chroma), .pitch = 2 * w, .rows = h};
        break;
    case MFX_FOURCC_YUY2:
    case MFX_FOURCC_R16:
        *layout = {.pictureBytes = 2 * plane, .pitch = 2 * w, .rows = h};
        break;
    case MFX_FOURCC_RGB3:
        *layout = {.pictureBytes = 3 * plane, .pitch = 3 * w, .rows = h};
        break;
    case MFX_FOURCC_RGB4:
    case MFX_FOURCC_A2RGB10:
        *layout = {.pictureBytes = 4 * plane, .pitch = 4 * w, .rows = h};
        break;
    default:
        return MFX_ERR_UNSUPPORTED;
    }
    // The buffer allocator's table carries a 32-bit size.
    if (layout->pictureBytes + kPictureOffset > std::numeric_limits<mfxU32>::max()) return MFX_ERR_UNSUPPORTED;
    return MFX_ERR_NONE;
}

}  // namespace

SysMemFrameAllocator::SysMemFrameAllocator() = default;

SysMemFrameAllocator::~SysMemFrameAllocator() {
    // The frames go back to the buffer allocator, which the members' destruction then drops.
    BaseFrameAllocator::CloseAllocator();
}

mfxStatus SysMemFrameAllocator::InitAllocator(mfxAllocatorParams* params) {
    if (params) {
        const auto* sysMemParams = dynamic_cast<SysMemAllocatorParams*>(params);
        if (!sysMemParams) return MFX_ERR_NOT_INITIALIZED;
        buffers_ = sysMemParams->bufferAllocator;
    }
    if (!buffers_) {
        if (!ownedBuffers_) {
            try {
                ownedBuffers_ = std::make_unique<SysMemBufferAllocator>();
            } catch (const std::bad_alloc&) {
                return MFX_ERR_MEMORY_ALLOC;
            }
        }
        buffers_ = ownedBuffers_.get();
    }
    return MFX_ERR_NONE;
}

mfxStatus SysMemFrameAllocator::CloseAllocator() {
    const mfxStatus status = BaseFrameAllocator::CloseAllocator();
    if (ownedBuffers_) {
        if (buffers_ == ownedBuffers_.get()) buffers_ = nullptr;
        ownedBuffers_.reset();
    }
    return status;
}

mfxStatus SysMemFrameAllocator::LockFrameData(mfxMemId mid, mfxFrameData* data) {
    if (!buffers_) return MFX_ERR_NOT_INITIALIZED;
    if (!data) return MFX_ERR_NULL_PTR;

    mfxU8* area = nullptr;
    const mfxStatus status = buffers_->Lock(buffers_->pthis, mid, &area);
    if (status < MFX_ERR_NONE) return status;

    mfxU32 marker = 0;
    if (area) std::memcpy(&marker, area, sizeof marker);
    if (marker != kFrameMarker) {
        buffers_->Unlock(buffers_->pthis, mid);
        return MFX_ERR_INVALID_HANDLE;
    }
    mfxFrameInfo info;
    std::memcpy(&info, area + kInfoOffset, sizeof info);
    Layout layout;
    if (const mfxStatus layoutStatus = LayoutOf(info, &layout); layoutStatus != MFX_ERR_NONE) {
        buffers_->Unlock(buffers_->pthis, mid);
        return layoutStatus;
    }

    // The layout's table and LayoutOf know the same formats, and the sizes fit 32 bits.
    SetPlanes(info.FourCC, area + kPictureOffset, static_cast<std::uint32_t>(layout.pitch),
              static_cast<std::uint32_t>(layout.rows), data);
    return MFX_ERR_NONE;
}

mfxStatus SysMemFrameAllocator::UnlockFrameData(mfxMemId mid, mfxFrameData* data) {
    if (!buffers_) return MFX_ERR_NOT_INITIALIZED;
    const mfxStatus status = buffers_->Unlock(buffers_->pthis, mid);
    if (status < MFX_ERR_NONE) return status;
    if (data) ClearPlanes(data);
    return MFX_ERR_NONE;
}

mfxStatus SysMemFrameAllocator::GetNativeHandle(mfxMemId, mfxHDL*) { return MFX_ERR_UNSUPPORTED; }

mfxStatus SysMemFrameAllocator::ValidateRequest(mfxFrameAllocRequest* request) {
    if (!request) return MFX_ERR_NULL_PTR;
    const mfxStatus origin = BaseFrameAllocator::ValidateRequest(request);
    if (origin != MFX_ERR_NONE) return origin;
    return (request->Type & MFX_MEMTYPE_SYSTEM_MEMORY) ? MFX_ERR_NONE : MFX_ERR_UNSUPPORTED;
}

mfxStatus SysMemFrameAllocator::CreateFrames(mfxFrameAllocRequest* request, mfxFrameAllocResponse* response) {
    if (!buffers_) return MFX_ERR_NOT_INITIALIZED;
    Layout layout;
    if (const mfxStatus status = LayoutOf(request->Info, &layout); status != MFX_ERR_NONE) return status;
    const auto bufferSize = static_cast<mfxU32>(layout.pictureBytes + kPictureOffset);

    // The id array belongs to the response, which the SDK's table hands around as a raw pointer.
    const mfxU16 count = request->NumFrameSuggested;
    std::unique_ptr<mfxMemId[]> mids(new (std::nothrow) mfxMemId[count]());
    if (!mids) return MFX_ERR_MEMORY_ALLOC;
    for (mfxU16 i = 0; i < count; ++i) {
        if (CreateFrame(bufferSize, *request, &mids[i]) != MFX_ERR_NONE) {
            // Nothing records the frames made so far: give them back now.
            for (mfxU16 made = 0; made < i; ++made) buffers_->Free(buffers_->pthis, mids[made]);
            return MFX_ERR_MEMORY_ALLOC;
        }
    }
    response->mids = mids.release();
    response->NumFrameActual = count;
    return MFX_ERR_NONE;
}

mfxStatus SysMemFrameAllocator::CreateFrame(mfxU32 bufferSize, const mfxFrameAllocRequest& request, mfxMemId* mid) {
    mfxMemId buffer = nullptr;
    mfxStatus status = buffers_->Alloc(buffers_->pthis, bufferSize, request.Type, &buffer);
    if (status < MFX_ERR_NONE) return status;
    if (!buffer) return MFX_ERR_MEMORY_ALLOC;

    mfxU8* area = nullptr;
    status = buffers_->Lock(buffers_->pthis, buffer, &area);
    if (status >= MFX_ERR_NONE && area) {
        std::memcpy(area, &kFrameMarker, sizeof kFrameMarker);
        std::memcpy(area + kInfoOffset, &request.Info, sizeof request.Info);
        status = buffers_->Unlock(buffers_->pthis, buffer);
    } else if (status >= MFX_ERR_NONE) {
        status = MFX_ERR_NULL_PTR;
    }
    if (status < MFX_ERR_NONE) {
        buffers_->Free(buffers_->pthis, buffer);
        return status;
    }
    *mid = buffer;
    return MFX_ERR_NONE;
}

mfxStatus SysMemFrameAllocator::FreeResponse(mfxFrameAllocResponse* response) {
    if (!response) return MFX_ERR_NULL_PTR;
    if (!buffers_) return MFX_ERR_NOT_INITIALIZED;
    // Every frame is given back even when one is refused, and the id array always goes, so
    // that one bad id costs no other memory. The first refusal is reported.
    mfxStatus status = MFX_ERR_NONE;
    if (response->mids) {
        for (mfxU16 i = 0; i < response->NumFrameActual; ++i) {
            if (!response->mids[i]) continue;
            const mfxStatus freed = buffers_->Free(buffers_->pthis, response->mids[i]);
            if (freed < MFX_ERR_NONE && status == MFX_ERR_NONE) status = freed;
        }
    }
    delete[] response->mids;
    response->mids = nullptr;
    return status;
}

}  // namespace qivo
