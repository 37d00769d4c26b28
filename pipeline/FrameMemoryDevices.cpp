// The video-memory side of FrameMemory: the platform's Direct3D devices and their allocators.
#include "pipeline/FrameMemory.h"

#include <cctype>
#include <new>
#include <string>

#include "devices/VideoMemoryDevices.h"
#include "pipeline/SourceSettings.h"

namespace qivo {
namespace {

// The display adapter behind the session's implementation: the device must be made on it.
mfxU32 AdapterIndexOf(MFXVideoSession& session) {
    mfxIMPL impl = 0;
    if (session.QueryIMPL(&impl) < MFX_ERR_NONE) return 0;
    switch (MFX_IMPL_BASETYPE(impl)) {
        case MFX_IMPL_HARDWARE2: return 1;
        case MFX_IMPL_HARDWARE3: return 2;
        case MFX_IMPL_HARDWARE4: return 3;
        default: return 0;
    }
}

VideoMemoryKind KindOf(std::uint32_t memoryType) {
    return memoryType == kMemoryD3D11 ? VideoMemoryKind::kDirect3D11 : VideoMemoryKind::kDirect3D9;
}

}  // namespace

// The device, its handle given to the session (a software implementation has no use for it),
// and the allocator of the device's surfaces registered with the session.
mfxStatus FrameMemory::SetUpVideoMemory(std::uint32_t memoryType, MFXVideoSession& session) {
    mfxStatus status = OpenDevice(memoryType, session);
    if (status < MFX_ERR_NONE) {
        if (CEnvironment* env = environment_ ? environment_() : nullptr) {
            // What the system refused, where the device knows it, just before the line readers
            // of the log know the failure by.
            std::string reason = device_ ? device_->FailureReason() : std::string();
            if (!reason.empty()) {
                reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
                env->Log(CEnvironment::kError, 0, "%s.", reason.c_str());
            }
            env->Log(CEnvironment::kError, 0, "%s", "D3D initialization failed.");
        }
        return status;
    }
    const mfxHandleType type = VideoDeviceHandleType(KindOf(memoryType));
    mfxHDL handle = nullptr;
    status = device_->GetDeviceHandle(type, &handle);
    if (status < MFX_ERR_NONE) {
        Report(status, 364);
        return status;
    }
    mfxIMPL impl = 0;
    session.QueryIMPL(&impl);
    if (impl != MFX_IMPL_SOFTWARE) {
        status = session.SetHandle(type, handle);
        if (status < MFX_ERR_NONE) {
            Report(status, 371);
            return status;
        }
    }
    VideoFrameAllocator made = MakeVideoFrameAllocator(KindOf(memoryType), handle);
    allocator_ = std::move(made.allocator);
    allocatorParams_ = std::move(made.params);
    status = session.SetFrameAllocator(allocator_.get());
    if (status < MFX_ERR_NONE) {
        Report(status, 404);
        return status;
    }
    videoMemory_ = true;
    return MFX_ERR_NONE;
}

mfxStatus FrameMemory::OpenDevice(std::uint32_t memoryType, MFXVideoSession& session) {
    try {
        device_ = MakeVideoDevice(KindOf(memoryType));
    } catch (const std::bad_alloc&) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    // No window: decoded pictures leave only through the writer.
    return device_->InitDevice(nullptr, 0, AdapterIndexOf(session));
}

}  // namespace qivo
