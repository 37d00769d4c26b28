/*
 * Creates a Direct3D 9Ex object, then a Direct3D 9Ex device from presentation parameters for a
 * windowed video back buffer the size of the screen, then a device manager with its reset token,
 * and binds the device to that manager; GetDeviceHandle hands out the manager. InitDevice must run
 * first: before it, ResetDevice and GetDeviceHandle report MFX_ERR_NOT_INITIALIZED. The destructor
 * runs CloseDevice, which releases the manager before the device it holds, and the device before
 * the object that made it.
 */
#include "devices/CD3D9Device.h"

#include "platform/d3d/ScreenMetrics.h"

namespace qivo {

CD3D9Device::~CD3D9Device() { CloseDevice(); }

mfxStatus CD3D9Device::InitDevice(mfxHDL window, mfxU16 views, mfxU32 adapter) {
    // The call is refused before views_ or window_ is stored.
    if (views > 2) return MFX_ERR_UNSUPPORTED;
    views_ = views;
    window_ = window;

    if (d3d::Failed(d3d::Direct3D9Ex::Create(d3d::kSdkVersion9, direct3d_.Receive())) || !direct3d_)
        return MFX_ERR_DEVICE_FAILED;

    // Cleared so that a repeated InitDevice does not inherit fields set earlier.
    present_ = d3d::PresentParameters{};
    if (const mfxStatus status = FillPresentParams(window, views, &present_); status != MFX_ERR_NONE) return status;

    constexpr std::uint32_t kBehavior =
        d3d::kCreateSoftwareVertexProcessing | d3d::kCreateMultithreaded | d3d::kCreateFpuPreserve;
    static_assert(kBehavior == 0x26);
    if (d3d::Failed(direct3d_->CreateDeviceEx(adapter, d3d::kDeviceTypeHal, window, kBehavior, &present_, nullptr,
                                              device_.Receive())))
        return MFX_ERR_NULL_PTR;

    // Create writes the token that the manager's ResetDevice expects alongside the device; without
    // a match the binding fails.
    if (d3d::Failed(d3d::DeviceManager9::Create(&resetToken_, manager_.Receive()))) return MFX_ERR_NULL_PTR;
    if (d3d::Failed(manager_->ResetDevice(device_.Get(), resetToken_))) return MFX_ERR_UNDEFINED_BEHAVIOR;
    return MFX_ERR_NONE;
}

mfxStatus CD3D9Device::FillPresentParams(mfxHDL window, mfxU16, d3d::PresentParameters* parameters) {
    if (!parameters) return MFX_ERR_NULL_PTR;
    parameters->deviceWindow = window;
    parameters->windowed = true;
    parameters->backBufferCount = 1;
    parameters->presentationInterval = d3d::kPresentIntervalOne;
    parameters->flags = d3d::kPresentFlagVideo | d3d::kPresentFlagLockableBackBuffer;
    // tenBitOutput_ starts false and nothing here sets it, so the back buffer is X8R8G8B8.
    parameters->backBufferFormat = tenBitOutput_ ? d3d::Format9::kA2R10G10B10 : d3d::Format9::kX8R8G8B8;
    // The device is made without a window: its back buffer is the screen's size.
    parameters->backBufferWidth = static_cast<std::uint32_t>(d3d::ScreenMetrics::Width());
    parameters->backBufferHeight = static_cast<std::uint32_t>(d3d::ScreenMetrics::Height());
    // and with no views of its own, so nothing needs a flipping swap chain.
    parameters->swapEffect = d3d::kSwapEffectDiscard;
    return MFX_ERR_NONE;
}

mfxStatus CD3D9Device::ResetDevice() { return manager_ ? MFX_ERR_NONE : MFX_ERR_NOT_INITIALIZED; }

mfxStatus CD3D9Device::GetDeviceHandle(mfxHandleType type, mfxHDL* handle) {
    // A null out is reported as unsupported, not as a null pointer.
    if (!handle || type != MFX_HANDLE_D3D9_DEVICE_MANAGER) return MFX_ERR_UNSUPPORTED;
    if (!manager_) return MFX_ERR_NOT_INITIALIZED;
    *handle = manager_.Get();
    return MFX_ERR_NONE;
}

mfxStatus CD3D9Device::SetDeviceHandle(mfxHandleType type, mfxHDL handle) {
    if (type != MFX_HANDLE_DEVICEWINDOW) return MFX_ERR_UNSUPPORTED;
    window_ = handle;
    return MFX_ERR_NONE;
}

mfxStatus CD3D9Device::PresentFrame(mfxFrameSurface1*, mfxFrameAllocator*) { return MFX_ERR_UNSUPPORTED; }

mfxStatus CD3D9Device::CloseDevice() {
    manager_.Reset();
    device_.Reset();
    direct3d_.Reset();
    return MFX_ERR_NONE;
}

}  // namespace qivo
