#pragma once
// A Direct3D 11 device on an adapter, with its immediate context: it creates textures and
// buffers, and has a video side and a DXGI side.

#include <cstdint>

#include "platform/d3d/Buffer.h"
#include "platform/d3d/D3D11Types.h"
#include "platform/d3d/DeviceContext.h"
#include "platform/d3d/DxgiAdapter.h"
#include "platform/d3d/RefPtr.h"
#include "platform/d3d/Texture2D.h"
#include "platform/d3d/Unknown.h"

namespace qivo::d3d {

class D3D11Device : public Unknown {
public:
    // The first of `levels` the layer offers (11.1 and below), the device and its immediate
    // context. kInvalidArg without an adapter, with another driver type than unknown alongside
    // it, a software module, or another SDK version than 7; kFail when no level is offered.
    static Result Create(DxgiAdapter* adapter, std::uint32_t driverType, void* software, std::uint32_t flags,
                         const FeatureLevel* levels, std::uint32_t levelCount, std::uint32_t sdkVersion,
                         D3D11Device** device, FeatureLevel* level, DeviceContext** context);

    // Gives a VideoDevice for kIdVideoDevice and a DxgiDevice for kIdDxgiDevice1.
    Result QueryInterface(InterfaceId id, void** out) override;

    // initial data is not taken here (kInvalidArg).
    Result CreateTexture2D(const Texture2DDesc* desc, const void* initial, Texture2D** out);
    Result CreateBuffer(const BufferDesc* desc, const void* initial, Buffer** out);
    // A new reference to the immediate context.
    void GetImmediateContext(DeviceContext** out);

    FeatureLevel Level() const { return level_; }

private:
    D3D11Device(FeatureLevel level, DeviceContext* context)
        : level_(level), context_(RefPtr<DeviceContext>::Share(context)) {}

    FeatureLevel level_;
    RefPtr<DeviceContext> context_;
    friend class Unknown;
};

}  // namespace qivo::d3d
