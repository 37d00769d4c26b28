// Video memory over our own Direct3D layer.
#include "devices/VideoMemoryDevices.h"

#include "devices/CD3D11Device.h"
#include "devices/CD3D9Device.h"
#include "devices/D3D11AllocatorParams.h"
#include "devices/D3D11FrameAllocator.h"
#include "devices/D3DAllocatorParams.h"
#include "devices/D3DFrameAllocator.h"

namespace qivo {

// Only kDirect3D11 gets the Direct3D 11 device; every other kind, kDirect3D9 included, gets the
// Direct3D 9 device.
std::unique_ptr<CHWDevice> MakeVideoDevice(VideoMemoryKind kind) {
    if (kind == VideoMemoryKind::kDirect3D11) return std::make_unique<CD3D11Device>();
    return std::make_unique<CD3D9Device>();
}

// The handle is cast to the kind's type with no check, so it must come from a device made for the
// same kind and asked for VideoDeviceHandleType(kind). The parameters are returned beside the
// allocator, not passed to it, so the caller keeps them alive and hands them to InitAllocator
// itself.
VideoFrameAllocator MakeVideoFrameAllocator(VideoMemoryKind kind, mfxHDL deviceHandle) {
    if (kind == VideoMemoryKind::kDirect3D11) {
        auto params = std::make_unique<D3D11AllocatorParams>();
        params->device = static_cast<d3d::D3D11Device*>(deviceHandle);
        return {std::make_unique<D3D11FrameAllocator>(), std::move(params)};
    }
    auto params = std::make_unique<D3DAllocatorParams>();
    params->manager = static_cast<d3d::DeviceManager9*>(deviceHandle);
    return {std::make_unique<D3DFrameAllocator>(), std::move(params)};
}

}  // namespace qivo
