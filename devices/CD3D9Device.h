#pragma once
// The Direct3D 9Ex device and the video device manager bound to it; the manager is the handle
// the session and the frame allocator receive.

#include "devices/CHWDevice.h"
#include "platform/d3d/D3D9Types.h"
#include "platform/d3d/Direct3D9Ex.h"
#include "platform/d3d/DeviceManager9.h"
#include "platform/d3d/RefPtr.h"

namespace qivo {

class CD3D9Device : public CHWDevice {
public:
    CD3D9Device() = default;
    ~CD3D9Device() override;

    // MFX_ERR_UNSUPPORTED for more than 2 views, before anything is made; MFX_ERR_DEVICE_FAILED
    // without a Direct3D object; MFX_ERR_NULL_PTR when the device or the manager cannot be
    // made; MFX_ERR_UNDEFINED_BEHAVIOR when the manager refuses the device.
    mfxStatus InitDevice(mfxHDL window, mfxU16 views, mfxU32 adapter) override;
    // Nothing to rebuild without a swap chain: MFX_ERR_NONE once initialised.
    mfxStatus ResetDevice() override;
    // MFX_HANDLE_D3D9_DEVICE_MANAGER gives the manager; any other type, or no out,
    // MFX_ERR_UNSUPPORTED; MFX_ERR_NOT_INITIALIZED before InitDevice.
    mfxStatus GetDeviceHandle(mfxHandleType type, mfxHDL* handle) override;
    // Only the window can be given (MFX_HANDLE_DEVICEWINDOW).
    mfxStatus SetDeviceHandle(mfxHandleType type, mfxHDL handle) override;
    // There is no screen to show a picture on: MFX_ERR_UNSUPPORTED.
    mfxStatus PresentFrame(mfxFrameSurface1* surface, mfxFrameAllocator* allocator) override;
    void NotifyHook(mfxU32, mfxHDL) override {}
    // Releases the manager, the device and the Direct3D object, in that order.
    mfxStatus CloseDevice() override;

    // A windowed device with one lockable video back buffer the size of the screen.
    virtual mfxStatus FillPresentParams(mfxHDL window, mfxU16 views, d3d::PresentParameters* parameters);

private:
    d3d::RefPtr<d3d::Direct3D9Ex> direct3d_;
    d3d::RefPtr<d3d::Direct3DDevice9Ex> device_;
    d3d::RefPtr<d3d::DeviceManager9> manager_;
    std::uint32_t resetToken_ = 0;
    d3d::PresentParameters present_{};
    mfxU16 views_ = 0;
    mfxHDL window_ = nullptr;
    // Would ask for a ten-bit back buffer; this system never shows pictures.
    bool tenBitOutput_ = false;
};

}  // namespace qivo
