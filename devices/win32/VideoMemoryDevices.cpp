// Video memory over the system's Direct3D 9Ex and DXVA2, and Direct3D 11.
#include "devices/VideoMemoryDevices.h"

#include "devices/win32/CD3D11Device.h"
#include "devices/win32/CD3D9Device.h"
#include "devices/win32/D3D11AllocatorParams.h"
#include "devices/win32/D3D11FrameAllocator.h"
#include "devices/win32/D3DAllocatorParams.h"
#include "devices/win32/D3DFrameAllocator.h"

namespace qivo {

// Any kind other than kDirect3D11 gets the Direct3D 9 device.
std::unique_ptr<CHWDevice> MakeVideoDevice(VideoMemoryKind kind) {
    if (kind == VideoMemoryKind::kDirect3D11) return std::make_unique<CD3D11Device>();
    return std::make_unique<CD3D9Device>();
}

// deviceHandle is cast unchecked to an ID3D11Device or an IDirect3DDeviceManager9, depending on
// kind. The params returned with each allocator are of the type its InitAllocator requires.
VideoFrameAllocator MakeVideoFrameAllocator(VideoMemoryKind kind, mfxHDL deviceHandle) {
    if (kind == VideoMemoryKind::kDirect3D11) {
        auto params = std::make_unique<D3D11AllocatorParams>();
        params->device = static_cast<ID3D11Device*>(deviceHandle);
        return {std::make_unique<D3D11FrameAllocator>(), std::move(params)};
    }
    auto params = std::make_unique<D3DAllocatorParams>();
    params->manager = static_cast<IDirect3DDeviceManager9*>(deviceHandle);
    return {std::make_unique<D3DFrameAllocator>(), std::move(params)};
}

}  // namespace qivo
