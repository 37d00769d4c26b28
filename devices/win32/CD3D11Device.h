#pragma once
// The Direct3D 11 device of the system on the session's adapter, with its immediate context;
// the device is the handle the session and the frame allocator receive.

#include <string>

#include <d3d11.h>
#include <dxgi.h>
#include <wrl/client.h>

#include "devices/CHWDevice.h"

namespace qivo {

class CD3D11Device : public CHWDevice {
public:
    CD3D11Device() = default;
    // The members release their interfaces in the reverse order of their making.
    ~CD3D11Device() override = default;

    // MFX_ERR_UNSUPPORTED for more than 2 views; MFX_ERR_DEVICE_FAILED when the factory, the
    // adapter of that index, the device or its multithread protection cannot be had;
    // MFX_ERR_NULL_PTR when the device lacks its DXGI side; MFX_ERR_UNSUPPORTED when the device
    // does not copy NV12 textures faithfully, which every lock of a frame relies on.
    // FailureReason then says which.
    mfxStatus InitDevice(mfxHDL window, mfxU16 views, mfxU32 adapter) override;
    mfxStatus ResetDevice() override;
    // MFX_HANDLE_D3D11_DEVICE gives the device; any other type MFX_ERR_UNSUPPORTED;
    // MFX_ERR_NOT_INITIALIZED before InitDevice.
    mfxStatus GetDeviceHandle(mfxHandleType type, mfxHDL* handle) override;
    // Only the window can be given (MFX_HANDLE_DEVICEWINDOW).
    mfxStatus SetDeviceHandle(mfxHandleType type, mfxHDL handle) override;
    // Pictures are never shown: MFX_ERR_UNSUPPORTED.
    mfxStatus PresentFrame(mfxFrameSurface1* surface, mfxFrameAllocator* allocator) override;
    void NotifyHook(mfxU32, mfxHDL) override {}
    // Forgets the window; the interfaces stay until destruction.
    mfxStatus CloseDevice() override;
    std::string FailureReason() const override { return failure_; }

    // Would describe a swap chain for the window; a device without a window has none.
    virtual mfxStatus FillSwapChainDesc() { return MFX_ERR_UNSUPPORTED; }
    virtual mfxStatus FillSwapChainDesc1() { return MFX_ERR_UNSUPPORTED; }

private:
    mfxStatus Fail(mfxStatus status, std::string reason);

    Microsoft::WRL::ComPtr<IDXGIFactory1> factory_;
    Microsoft::WRL::ComPtr<IDXGIAdapter> adapter_;
    Microsoft::WRL::ComPtr<ID3D11Device> device_;
    Microsoft::WRL::ComPtr<ID3D11DeviceContext> context_;
    Microsoft::WRL::ComPtr<ID3D11VideoDevice> videoDevice_;
    Microsoft::WRL::ComPtr<IDXGIDevice1> dxgiDevice_;
    Microsoft::WRL::ComPtr<ID3D11VideoContext> videoContext_;
    mfxU16 views_ = 0;
    mfxHDL window_ = nullptr;
    std::string failure_;
};

}  // namespace qivo
