#pragma once
// The Direct3D 11 device on the session's adapter, with its immediate context and its video
// side; the device is the handle the session and the frame allocator receive.

#include "devices/CHWDevice.h"
#include "platform/d3d/D3D11Device.h"
#include "platform/d3d/DeviceContext.h"
#include "platform/d3d/DxgiAdapter.h"
#include "platform/d3d/DxgiDevice.h"
#include "platform/d3d/DxgiFactory.h"
#include "platform/d3d/RefPtr.h"
#include "platform/d3d/VideoContext.h"
#include "platform/d3d/VideoDevice.h"

namespace qivo {

class CD3D11Device : public CHWDevice {
public:
    CD3D11Device() = default;
    // The members release their interfaces in the reverse order of their making.
    ~CD3D11Device() override = default;

    // MFX_ERR_UNSUPPORTED for more than 2 views; MFX_ERR_DEVICE_FAILED when the factory, the
    // adapter of that index, the device or its multithread protection cannot be had;
    // MFX_ERR_NULL_PTR when the device lacks its video or DXGI side.
    mfxStatus InitDevice(mfxHDL window, mfxU16 views, mfxU32 adapter) override;
    mfxStatus ResetDevice() override;
    // MFX_HANDLE_D3D11_DEVICE gives the device; any other type MFX_ERR_UNSUPPORTED;
    // MFX_ERR_NOT_INITIALIZED before InitDevice.
    mfxStatus GetDeviceHandle(mfxHandleType type, mfxHDL* handle) override;
    // Only the window can be given (MFX_HANDLE_DEVICEWINDOW).
    mfxStatus SetDeviceHandle(mfxHandleType type, mfxHDL handle) override;
    // There is no screen to show a picture on: MFX_ERR_UNSUPPORTED.
    mfxStatus PresentFrame(mfxFrameSurface1* surface, mfxFrameAllocator* allocator) override;
    void NotifyHook(mfxU32, mfxHDL) override {}
    // Forgets the window; the interfaces stay until destruction.
    mfxStatus CloseDevice() override;

    // Would describe a swap chain for the window; a device without a window has none.
    virtual mfxStatus FillSwapChainDesc() { return MFX_ERR_UNSUPPORTED; }
    virtual mfxStatus FillSwapChainDesc1() { return MFX_ERR_UNSUPPORTED; }

private:
    d3d::RefPtr<d3d::DxgiFactory> factory_;
    d3d::RefPtr<d3d::DxgiAdapter> adapter_;
    d3d::RefPtr<d3d::D3D11Device> device_;
    d3d::RefPtr<d3d::DeviceContext> context_;
    d3d::RefPtr<d3d::VideoDevice> videoDevice_;
    d3d::RefPtr<d3d::DxgiDevice> dxgiDevice_;
    d3d::RefPtr<d3d::VideoContext> videoContext_;
    mfxU16 views_ = 0;
    mfxHDL window_ = nullptr;
};

}  // namespace qivo
