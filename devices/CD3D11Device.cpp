/*
 * Builds a Direct3D 11 device on the adapter of a given index, along with its immediate context,
 * video device, DXGI device and video context, and turns on multithread protection of the context;
 * GetDeviceHandle then hands out the device. Only the window can be set from outside, and
 * CloseDevice forgets it while the interfaces stay until destruction.
 */
#include "devices/CD3D11Device.h"

#include "platform/d3d/Multithread.h"

namespace qivo {

mfxStatus CD3D11Device::InitDevice(mfxHDL window, mfxU16 views, mfxU32 adapter) {
    // The window and view count are kept even when the view check below refuses the call.
    window_ = window;
    views_ = views;
    if (views > 2) return MFX_ERR_UNSUPPORTED;

    if (d3d::Failed(d3d::DxgiFactory::Create(factory_.Receive()))) return MFX_ERR_DEVICE_FAILED;
    if (d3d::Failed(factory_->EnumAdapters(adapter, adapter_.Receive()))) return MFX_ERR_DEVICE_FAILED;

    constexpr d3d::FeatureLevel kLevels[] = {d3d::FeatureLevel::k11_1, d3d::FeatureLevel::k11_0,
                                             d3d::FeatureLevel::k10_1, d3d::FeatureLevel::k10_0};
    d3d::FeatureLevel level{};
    // Passing an explicit adapter requires the unknown driver type; the four levels are tried
    // highest first, and level receives the one granted.
    if (d3d::Failed(d3d::D3D11Device::Create(adapter_.Get(), d3d::kDriverTypeUnknown, nullptr, 0, kLevels, 4,
                                             d3d::kSdkVersion11, device_.Receive(), &level, context_.Receive())))
        return MFX_ERR_DEVICE_FAILED;

    // The three results are not checked one by one; the null test after them catches any query
    // that failed.
    device_->QueryInterface(d3d::kIdVideoDevice, videoDevice_.ReceiveVoid());
    device_->QueryInterface(d3d::kIdDxgiDevice1, dxgiDevice_.ReceiveVoid());
    context_->QueryInterface(d3d::kIdVideoContext, videoContext_.ReceiveVoid());
    if (!videoDevice_ || !dxgiDevice_ || !videoContext_) return MFX_ERR_NULL_PTR;

    // The decoder and the allocator share the immediate context.
    d3d::RefPtr<d3d::Multithread> multithread;
    // With protection on, calls made on the shared context from several threads are serialised.
    if (d3d::Failed(videoContext_->QueryInterface(d3d::kIdMultithread, multithread.ReceiveVoid())) || !multithread)
        return MFX_ERR_DEVICE_FAILED;
    multithread->SetMultithreadProtected(true);
    return MFX_ERR_NONE;
}

mfxStatus CD3D11Device::ResetDevice() { return device_ ? MFX_ERR_NONE : MFX_ERR_NOT_INITIALIZED; }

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

mfxStatus CD3D11Device::CloseDevice() {
    window_ = nullptr;
    return MFX_ERR_NONE;
}

}  // namespace qivo
