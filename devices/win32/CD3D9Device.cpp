/*
 * Creates a Direct3D 9Ex object, a windowed hardware device on the chosen adapter and a DXVA2
 * device manager bound to that device, and offers the manager as the session's handle. InitDevice
 * fills the presentation parameters through the overridable FillPresentParams before the device is
 * made, and each failing system call leaves its name and HRESULT as text for FailureReason.
 * CloseDevice, which the destructor also runs, releases the manager, then the device, then the
 * Direct3D object.
 */
#include "devices/win32/CD3D9Device.h"

#include "devices/win32/HResultText.h"

namespace qivo {

CD3D9Device::~CD3D9Device() { CloseDevice(); }

mfxStatus CD3D9Device::Fail(mfxStatus status, const char* call, HRESULT result) {
    failure_ = HResultText(call, result);
    return status;
}

// The view count is checked before any member changes, so a refusal leaves the device as it was.
mfxStatus CD3D9Device::InitDevice(mfxHDL window, mfxU16 views, mfxU32 adapter) {
    if (views > 2) return MFX_ERR_UNSUPPORTED;
    views_ = views;
    // A windowed device needs a window to belong to; without one of the host's, the desktop's
    // serves, since nothing is ever presented.
    window_ = window ? static_cast<HWND>(window) : GetDesktopWindow();
    failure_.clear();

    // ReleaseAndGetAddressOf drops any object from an earlier InitDevice, so a second call
    // replaces the Direct3D object rather than keeping both.
    if (const HRESULT result = Direct3DCreate9Ex(D3D_SDK_VERSION, direct3d_.ReleaseAndGetAddressOf()); FAILED(result))
        return Fail(MFX_ERR_DEVICE_FAILED, "Direct3DCreate9Ex", result);

    // Zeroed first so that every field FillPresentParams leaves alone, such as the multisample
    // settings, starts at zero.
    present_ = D3DPRESENT_PARAMETERS{};
    if (const mfxStatus status = FillPresentParams(window_, views, &present_); status != MFX_ERR_NONE) return status;

    // Software vertex processing, calls from several threads serialised by the runtime, and the
    // FPU precision left as the process set it; the static_assert pins the value of this
    // combination.
    constexpr DWORD kBehavior =
        D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE;
    static_assert(kBehavior == 0x26);
    if (const HRESULT result = direct3d_->CreateDeviceEx(adapter, D3DDEVTYPE_HAL, window_, kBehavior, &present_,
                                                         nullptr, device_.ReleaseAndGetAddressOf());
        FAILED(result))
        return Fail(MFX_ERR_NULL_PTR, "IDirect3D9Ex::CreateDeviceEx", result);

    // The manager writes resetToken_, and the same token must accompany every ResetDevice call on
    // that manager, including the one just below.
    if (const HRESULT result = DXVA2CreateDirect3DDeviceManager9(&resetToken_, manager_.ReleaseAndGetAddressOf());
        FAILED(result))
        return Fail(MFX_ERR_NULL_PTR, "DXVA2CreateDirect3DDeviceManager9", result);
    // When the manager refuses the device it is dropped, so ResetDevice and GetDeviceHandle then
    // answer MFX_ERR_NOT_INITIALIZED even though the device itself was made.
    if (const HRESULT result = manager_->ResetDevice(device_.Get(), resetToken_); FAILED(result)) {
        manager_.Reset();
        return Fail(MFX_ERR_UNDEFINED_BEHAVIOR, "IDirect3DDeviceManager9::ResetDevice", result);
    }
    return MFX_ERR_NONE;
}

// The view count is ignored; window is whatever InitDevice settled on, the desktop's window when
// the host gave none.
mfxStatus CD3D9Device::FillPresentParams(mfxHDL window, mfxU16, D3DPRESENT_PARAMETERS* parameters) {
    if (!parameters) return MFX_ERR_NULL_PTR;
    parameters->hDeviceWindow = static_cast<HWND>(window);
    parameters->Windowed = TRUE;
    parameters->BackBufferCount = 1;
    parameters->PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    parameters->Flags = D3DPRESENTFLAG_VIDEO | D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    parameters->BackBufferFormat = tenBitOutput_ ? D3DFMT_A2R10G10B10 : D3DFMT_X8R8G8B8;
    // The device is made without a window of its own: its back buffer is the screen's size.
    parameters->BackBufferWidth = static_cast<UINT>(GetSystemMetrics(SM_CXSCREEN));
    parameters->BackBufferHeight = static_cast<UINT>(GetSystemMetrics(SM_CYSCREEN));
    // and with no views of its own, so nothing needs a flipping swap chain.
    parameters->SwapEffect = D3DSWAPEFFECT_DISCARD;
    return MFX_ERR_NONE;
}

// Without a swap chain nothing needs rebuilding; the answer only reflects whether the manager
// exists.
mfxStatus CD3D9Device::ResetDevice() { return manager_ ? MFX_ERR_NONE : MFX_ERR_NOT_INITIALIZED; }

// A missing out pointer is refused as MFX_ERR_UNSUPPORTED, like a wrong type. The manager pointer
// is handed out without an added reference, valid while this object holds manager_.
mfxStatus CD3D9Device::GetDeviceHandle(mfxHandleType type, mfxHDL* handle) {
    if (!handle || type != MFX_HANDLE_D3D9_DEVICE_MANAGER) return MFX_ERR_UNSUPPORTED;
    if (!manager_) return MFX_ERR_NOT_INITIALIZED;
    *handle = manager_.Get();
    return MFX_ERR_NONE;
}

// Only the stored window changes; a device already made keeps the window it was created with.
mfxStatus CD3D9Device::SetDeviceHandle(mfxHandleType type, mfxHDL handle) {
    if (type != MFX_HANDLE_DEVICEWINDOW) return MFX_ERR_UNSUPPORTED;
    window_ = static_cast<HWND>(handle);
    return MFX_ERR_NONE;
}

mfxStatus CD3D9Device::PresentFrame(mfxFrameSurface1*, mfxFrameAllocator*) { return MFX_ERR_UNSUPPORTED; }

// Reset on an empty pointer does nothing, so calling this again, or before InitDevice, still
// returns MFX_ERR_NONE.
mfxStatus CD3D9Device::CloseDevice() {
    manager_.Reset();
    device_.Reset();
    direct3d_.Reset();
    return MFX_ERR_NONE;
}

}  // namespace qivo
