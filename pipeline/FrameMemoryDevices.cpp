// The video-memory side of FrameMemory: the Direct3D devices of the platform and their
// allocators.
#include "pipeline/FrameMemory.h"

#include <new>

#include "devices/CD3D11Device.h"
#include "devices/CD3D9Device.h"
#include "devices/D3D11AllocatorParams.h"
#include "devices/D3D11FrameAllocator.h"
#include "devices/D3DAllocatorParams.h"
#include "devices/D3DFrameAllocator.h"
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

}  // namespace

// The device, its handle given to the session (a software implementation has no use for it),
// and the allocator of the device's surfaces registered with the session.
mfxStatus FrameMemory::SetUpVideoMemory(std::uint32_t memoryType, MFXVideoSession& session) {
    mfxStatus status = OpenDevice(memoryType, session);
    if (status < MFX_ERR_NONE) {
        if (CEnvironment* env = environment_ ? environment_() : nullptr)
            env->Log(CEnvironment::kError, 0, "%s", "D3D initialization failed.");
        return status;
    }
    const mfxHandleType type = memoryType == kMemoryD3D11 ? MFX_HANDLE_D3D11_DEVICE : MFX_HANDLE_D3D9_DEVICE_MANAGER;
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
    if (memoryType == kMemoryD3D11) {
        auto params = std::make_unique<D3D11AllocatorParams>();
        params->device = static_cast<d3d::D3D11Device*>(handle);
        allocatorParams_ = std::move(params);
        allocator_ = std::make_unique<D3D11FrameAllocator>();
    } else {
        auto params = std::make_unique<D3DAllocatorParams>();
        params->manager = static_cast<d3d::DeviceManager9*>(handle);
        allocatorParams_ = std::move(params);
        allocator_ = std::make_unique<D3DFrameAllocator>();
    }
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
        if (memoryType == kMemoryD3D11)
            device_ = std::make_unique<CD3D11Device>();
        else
            device_ = std::make_unique<CD3D9Device>();
    } catch (const std::bad_alloc&) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    // No window: decoded pictures leave only through the writer.
    return device_->InitDevice(nullptr, 0, AdapterIndexOf(session));
}

}  // namespace qivo
