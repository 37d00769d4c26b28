/*
 * Creates a Direct3D 11 device with its immediate context and hands out resources and side
 * interfaces. Create picks a feature level, makes the context and passes it to the device, which
 * keeps its own reference. GetImmediateContext shares that one context, while QueryInterface
 * builds a new video or DXGI object on each call. Texture and buffer creation rejects initial data
 * and otherwise defers to the resource classes.
 */
#include "platform/d3d/D3D11Device.h"

#include "platform/d3d/DxgiDevice.h"
#include "platform/d3d/VideoDevice.h"

namespace qivo::d3d {

Result D3D11Device::Create(DxgiAdapter* adapter, std::uint32_t driverType, void* software, std::uint32_t,
                           const FeatureLevel* levels, std::uint32_t levelCount, std::uint32_t sdkVersion,
                           D3D11Device** device, FeatureLevel* level, DeviceContext** context) {
    // The flags argument is unnamed and ignored; on any refusal here *device is left untouched.
    if (!device || !adapter || driverType != kDriverTypeUnknown || software || sdkVersion != kSdkVersion11 ||
        (levelCount && !levels))
        return kInvalidArg;
    *device = nullptr;
    FeatureLevel chosen{};
    // An empty list means 11.0; otherwise the first entry numerically between 10.0 and 11.1 wins,
    // so {k11_0, k10_1} gives 11.0.
    bool found = levelCount == 0;
    if (found) chosen = FeatureLevel::k11_0;
    for (std::uint32_t i = 0; i < levelCount && !found; ++i) {
        if (static_cast<std::uint32_t>(levels[i]) <= static_cast<std::uint32_t>(FeatureLevel::k11_1) &&
            static_cast<std::uint32_t>(levels[i]) >= static_cast<std::uint32_t>(FeatureLevel::k10_0)) {
            chosen = levels[i];
            found = true;
        }
    }
    if (!found) return kFail;

    // Adopt takes the creation's reference and the device constructor adds its own, so once
    // immediate goes out of scope the device holds the context alone.
    RefPtr<DeviceContext> immediate = RefPtr<DeviceContext>::Adopt(Make<DeviceContext>());
    if (!immediate) return kOutOfMemory;
    *device = Make<D3D11Device>(chosen, immediate.Get());
    if (!*device) return kOutOfMemory;
    if (level) *level = chosen;
    if (context) (*device)->GetImmediateContext(context);
    return kOk;
}

Result D3D11Device::QueryInterface(InterfaceId id, void** out) {
    if (!out) return kInvalidArg;
    if (id == kIdVideoDevice) {
        *out = Make<VideoDevice>();
        return *out ? kOk : kOutOfMemory;
    }
    if (id == kIdDxgiDevice1) {
        *out = Make<DxgiDevice>();
        return *out ? kOk : kOutOfMemory;
    }
    return Unknown::QueryInterface(id, out);
}

Result D3D11Device::CreateTexture2D(const Texture2DDesc* desc, const void* initial, Texture2D** out) {
    if (!desc || initial || !out) return kInvalidArg;
    return Texture2D::Create(*desc, out);
}

Result D3D11Device::CreateBuffer(const BufferDesc* desc, const void* initial, Buffer** out) {
    if (!desc || initial || !out) return kInvalidArg;
    return Buffer::Create(*desc, out);
}

void D3D11Device::GetImmediateContext(DeviceContext** out) {
    if (!out) return;
    // The caller gets its own reference and must release it.
    context_->AddRef();
    *out = context_.Get();
}

}  // namespace qivo::d3d
