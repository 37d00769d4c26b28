#pragma once
// The Direct3D 9Ex device of the system and the DXVA2 device manager bound to it; the manager is
// the handle the session and the frame allocator receive.

#include <string>

#include <d3d9.h>
#include <dxva2api.h>
#include <wrl/client.h>

#include "devices/CHWDevice.h"

namespace qivo {

class CD3D9Device : public CHWDevice {
public:
    CD3D9Device() = default;
    ~CD3D9Device() override;

    // MFX_ERR_UNSUPPORTED for more than 2 views, before anything is made; MFX_ERR_DEVICE_FAILED
    // without a Direct3D object; MFX_ERR_NULL_PTR when the device or the manager cannot be
    // made; MFX_ERR_UNDEFINED_BEHAVIOR when the manager refuses the device. FailureReason then
    // names the call and the system's answer.
    mfxStatus InitDevice(mfxHDL window, mfxU16 views, mfxU32 adapter) override;
    // Nothing to rebuild without a swap chain: MFX_ERR_NONE once initialised.
    mfxStatus ResetDevice() override;
    // MFX_HANDLE_D3D9_DEVICE_MANAGER gives the manager; any other type, or no out,
    // MFX_ERR_UNSUPPORTED; MFX_ERR_NOT_INITIALIZED before InitDevice.
    mfxStatus GetDeviceHandle(mfxHandleType type, mfxHDL* handle) override;
    // Only the window can be given (MFX_HANDLE_DEVICEWINDOW).
    mfxStatus SetDeviceHandle(mfxHandleType type, mfxHDL handle) override;
    // Pictures are never shown: MFX_ERR_UNSUPPORTED.
    mfxStatus PresentFrame(mfxFrameSurface1* surface, mfxFrameAllocator* allocator) override;
    void NotifyHook(mfxU32, mfxHDL) override {}
    // Releases the manager, the device and the Direct3D object, in that order.
    mfxStatus CloseDevice() override;
    std::string FailureReason() const override { return failure_; }

    // A windowed device with one lockable video back buffer the size of the screen.
    virtual mfxStatus FillPresentParams(mfxHDL window, mfxU16 views, D3DPRESENT_PARAMETERS* parameters);

private:
    mfxStatus Fail(mfxStatus status, const char* call, HRESULT result);

    Microsoft::WRL::ComPtr<IDirect3D9Ex> direct3d_;
    Microsoft::WRL::ComPtr<IDirect3DDevice9Ex> device_;
    Microsoft::WRL::ComPtr<IDirect3DDeviceManager9> manager_;
    UINT resetToken_ = 0;
    D3DPRESENT_PARAMETERS present_{};
    mfxU16 views_ = 0;
    HWND window_ = nullptr;
    // Would ask for a ten-bit back buffer; this system never shows pictures.
    bool tenBitOutput_ = false;
    std::string failure_;
};

}  // namespace qivo
