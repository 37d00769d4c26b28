#pragma once
// The graphics devices of video memory and the frame allocators of their surfaces, of whichever
// Direct3D the platform has: the system's own on Windows, our layer elsewhere. The pipeline
// chooses them by kind and never names a platform's type.

#include <memory>

#include <mfxvideo.h>

#include "devices/AllocatorParams.h"
#include "devices/CHWDevice.h"
#include "devices/MFXFrameAllocator.h"

namespace qivo {

enum class VideoMemoryKind { kDirect3D9, kDirect3D11 };

// The handle a device of this kind gives the session and the allocator: the Direct3D 9 device
// manager, or the Direct3D 11 device.
constexpr mfxHandleType VideoDeviceHandleType(VideoMemoryKind kind) {
    return kind == VideoMemoryKind::kDirect3D11 ? MFX_HANDLE_D3D11_DEVICE : MFX_HANDLE_D3D9_DEVICE_MANAGER;
}

// A device of this kind, not yet initialised.
std::unique_ptr<CHWDevice> MakeVideoDevice(VideoMemoryKind kind);

// An allocator of a device's surfaces and the parameters that name the device by its handle
// (of VideoDeviceHandleType); the parameters must outlive the allocator's use of them.
struct VideoFrameAllocator {
    std::unique_ptr<MFXFrameAllocator> allocator;
    std::unique_ptr<mfxAllocatorParams> params;
};
VideoFrameAllocator MakeVideoFrameAllocator(VideoMemoryKind kind, mfxHDL deviceHandle);

}  // namespace qivo
