/*
 * Builds a Direct3D 11 device on the adapter of the given index through a DXGI factory, keeps its
 * immediate context and its DXGI and video sides, and hands the device out as the session's
 * handle. InitDevice runs its steps in order, and each failing step stores its reason through Fail
 * and returns at once, keeping whatever interfaces were made before it. GetDeviceHandle answers
 * only after a device exists. The window is only stored, since nothing is ever presented.
 */
#include "devices/win32/CD3D11Device.h"

#include "devices/win32/HResultText.h"
#include "devices/win32/Nv12CopyCheck.h"

namespace qivo {

using Microsoft::WRL::ComPtr;

// Stores the text for FailureReason and passes the status through, so that each failing step of
// InitDevice is a single return.
mfxStatus CD3D11Device::Fail(mfxStatus status, std::string reason) {
    failure_ = std::move(reason);
    return status;
}

// The window and the view count are stored even when the view count is then refused. failure_ is
// emptied first so that a reason left by an earlier attempt does not outlive a later success.
mfxStatus CD3D11Device::InitDevice(mfxHDL window, mfxU16 views, mfxU32 adapter) {
    window_ = window;
    views_ = views;
    failure_.clear();
    if (views > 2) return MFX_ERR_UNSUPPORTED;

    if (const HRESULT result = CreateDXGIFactory1(IID_PPV_ARGS(factory_.ReleaseAndGetAddressOf())); FAILED(result))
        return Fail(MFX_ERR_DEVICE_FAILED, HResultText("CreateDXGIFactory1", result));
    if (const HRESULT result = factory_->EnumAdapters(adapter, adapter_.ReleaseAndGetAddressOf()); FAILED(result))
        return Fail(MFX_ERR_DEVICE_FAILED, HResultText("IDXGIFactory1::EnumAdapters", result));

    // Tried from the highest level down; the 4 passed to D3D11CreateDevice is the length of this
    // array.
    constexpr D3D_FEATURE_LEVEL kLevels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                             D3D_FEATURE_LEVEL_10_0};
    D3D_FEATURE_LEVEL level{};
    if (const HRESULT result = D3D11CreateDevice(adapter_.Get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, kLevels, 4,
                                                 D3D11_SDK_VERSION, device_.ReleaseAndGetAddressOf(), &level,
                                                 context_.ReleaseAndGetAddressOf());
        FAILED(result))
        return Fail(MFX_ERR_DEVICE_FAILED, HResultText("D3D11CreateDevice", result));

    // The video side is for a runtime that decodes on the graphics card, which asks the device
    // for it itself; a runtime decoding in software writes the frames through the allocator's
    // locks only. Wine's devices have none.
    device_.As(&videoDevice_);
    // The results of these two queries are not checked, so videoDevice_ and videoContext_ may stay
    // null without InitDevice failing.
    context_.As(&videoContext_);
    if (const HRESULT result = device_.As(&dxgiDevice_); FAILED(result))
        return Fail(MFX_ERR_NULL_PTR, HResultText("ID3D11Device::QueryInterface(IDXGIDevice1)", result));

    // The decoder and the allocator share the immediate context.
    ComPtr<ID3D10Multithread> multithread;
    if (const HRESULT result = context_.As(&multithread); FAILED(result))
        return Fail(MFX_ERR_DEVICE_FAILED,
                    HResultText("ID3D11DeviceContext::QueryInterface(ID3D10Multithread)", result));
    // With protection on, calls on the one immediate context from several threads take turns
    // instead of overlapping.
    multithread->SetMultithreadProtected(TRUE);

    // An empty string means the device's NV12 copies passed; any other text becomes the failure
    // reason.
    if (std::string fault = CheckNv12Copies(*device_.Get(), *context_.Get()); !fault.empty())
        return Fail(MFX_ERR_UNSUPPORTED, std::move(fault));
    return MFX_ERR_NONE;
}

// Nothing to rebuild: only reports whether InitDevice got as far as making a device.
mfxStatus CD3D11Device::ResetDevice() { return device_ ? MFX_ERR_NONE : MFX_ERR_NOT_INITIALIZED; }

// The type is refused before a missing out pointer is, and both before initialisation is checked.
// The raw device pointer is handed out without an added reference, so it stays usable only while
// this object holds device_.
mfxStatus CD3D11Device::GetDeviceHandle(mfxHandleType type, mfxHDL* handle) {
    if (type != MFX_HANDLE_D3D11_DEVICE) return MFX_ERR_UNSUPPORTED;
    if (!handle) return MFX_ERR_NULL_PTR;
    if (!device_) return MFX_ERR_NOT_INITIALIZED;
    *handle = device_.Get();
    return MFX_ERR_NONE;
}

mfxStatus CD3D11Device::SetDeviceHandle(mfxHandleType type, mfxHDL handle) {
    if (type != MFX_HANDLE_DEVICEWINDOW) return MFX_ERR_UNSUPPORTED;
    window_ = handle;
    return MFX_ERR_NONE;
}

mfxStatus CD3D11Device::PresentFrame(mfxFrameSurface1*, mfxFrameAllocator*) { return MFX_ERR_UNSUPPORTED; }

// Only the window is forgotten; the device and its context stay usable until destruction.
mfxStatus CD3D11Device::CloseDevice() {
    window_ = nullptr;
    return MFX_ERR_NONE;
}

}  // namespace qivo
