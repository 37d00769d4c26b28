// The graphics layer's own rules, those the device code relies on: references keep objects
// alive, a map asked not to wait answers "still drawing" while a copy is pending, and the
// objects refuse what the real ones refuse.

#include <gtest/gtest.h>

#include "platform/d3d/D3D11Device.h"
#include "platform/d3d/DxgiFactory.h"
#include "platform/d3d/RefPtr.h"
#include "platform/d3d/Surface9.h"
#include "platform/d3d/VideoContext.h"

namespace {

using namespace qivo::d3d;

// Creates a factory, takes its first adapter and makes a device limited to feature level 11_0,
// handing the immediate context back through context; EXPECT rather than ASSERT lets a failing
// step be reported while the function still returns.
RefPtr<D3D11Device> MakeDevice(RefPtr<DeviceContext>* context) {
    RefPtr<DxgiFactory> factory;
    RefPtr<DxgiAdapter> adapter;
    RefPtr<D3D11Device> device;
    EXPECT_EQ(DxgiFactory::Create(factory.Receive()), kOk);
    EXPECT_EQ(factory->EnumAdapters(0, adapter.Receive()), kOk);
    const FeatureLevel levels[] = {FeatureLevel::k11_0};
    EXPECT_EQ(D3D11Device::Create(adapter.Get(), kDriverTypeUnknown, nullptr, 0, levels, 1, kSdkVersion11,
                                  device.Receive(), nullptr, context->Receive()),
              kOk);
    return device;
}

// A 64x32 single-mip NV12 texture: staging ones get CPU read access and no bind flags, all others
// get decoder binding and no CPU access, the pairing Texture2D::Create accepts.
Texture2DDesc Nv12(std::uint32_t usage) {
    Texture2DDesc desc;
    desc.width = 64;
    desc.height = 32;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.format = DxgiFormat::kNV12;
    desc.usage = usage;
    desc.cpuAccessFlags = usage == kUsageStaging ? kCpuAccessRead : 0;
    desc.bindFlags = usage == kUsageStaging ? 0 : kBindDecoder;
    return desc;
}

TEST(D3DLayer, AnObjectLivesAsLongAsAnyReference) {
    RefPtr<DeviceContext> context;
    RefPtr<D3D11Device> device = MakeDevice(&context);
    RefPtr<VideoContext> video;
    ASSERT_EQ(context->QueryInterface(kIdVideoContext, video.ReceiveVoid()), kOk);
    // Kept raw so the context can still be reached after both of the test's own references are
    // dropped.
    DeviceContext* const raw = context.Get();
    device.Reset();
    context.Reset();
    // The video context still holds the immediate context: it answers.
    EXPECT_EQ(raw->AddRef(), 2u);
    // Releasing the probe reference brings the count back to the video context's single hold.
    EXPECT_EQ(raw->Release(), 1u);
    // Seeded non-null so the check below proves that a refused QueryInterface writes null to its
    // out pointer.
    void* none = &video;
    EXPECT_EQ(video->QueryInterface(kIdVideoDevice, &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
}

TEST(D3DLayer, AMapThatMayNotWaitFindsAPendingCopyOnce) {
    RefPtr<DeviceContext> context;
    RefPtr<D3D11Device> device = MakeDevice(&context);
    RefPtr<Texture2D> texture, staging;
    Texture2DDesc desc = Nv12(kUsageDefault);
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, texture.Receive()), kOk);
    desc = Nv12(kUsageStaging);
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, staging.Receive()), kOk);

    MappedSubresource mapped;
    EXPECT_EQ(context->Map(texture.Get(), 0, kMapRead, 0, &mapped), kInvalidArg);  // not CPU-readable
    context->CopySubresourceRegion(staging.Get(), 0, 0, 0, 0, texture.Get(), 0, nullptr);
    // The copy just queued is still pending, so the first map that may not wait is refused; the
    // next one finds it done.
    EXPECT_EQ(context->Map(staging.Get(), 0, kMapRead, kMapFlagDoNotWait, &mapped), kWasStillDrawing);
    ASSERT_EQ(context->Map(staging.Get(), 0, kMapRead, kMapFlagDoNotWait, &mapped), kOk);
    EXPECT_EQ(mapped.rowPitch, 256u);
    EXPECT_EQ(context->Map(staging.Get(), 0, kMapRead, 0, &mapped), kInvalidArg);  // mapped already
    // Unmapping is what lets the staging texture be mapped again below.
    context->Unmap(staging.Get(), 0);
    // A map that may wait simply waits.
    context->CopySubresourceRegion(staging.Get(), 0, 0, 0, 0, texture.Get(), 0, nullptr);
    EXPECT_EQ(context->Map(staging.Get(), 0, kMapRead, 0, &mapped), kOk);
    // Only the earlier do-not-wait map drew a still-drawing answer; the waiting map after the
    // second copy added none.
    EXPECT_EQ(context->StillDrawingAnswers(), 1u);
}

TEST(D3DLayer, DescriptionsTheLayerCannotHoldAreRefused) {
    RefPtr<DxgiFactory> factory;
    RefPtr<DxgiAdapter> adapter;
    ASSERT_EQ(DxgiFactory::Create(factory.Receive()), kOk);
    // There is no adapter at index 1.
    EXPECT_EQ(factory->EnumAdapters(1, adapter.Receive()), kNotFound);

    RefPtr<Texture2D> texture;
    Texture2DDesc odd = Nv12(kUsageDefault);
    // An odd width is refused for NV12.
    odd.width = 63;
    EXPECT_EQ(Texture2D::Create(odd, texture.Receive()), kInvalidArg);
    Texture2DDesc boundStaging = Nv12(kUsageStaging);
    // Staging usage combined with decoder binding is refused.
    boundStaging.bindFlags = kBindDecoder;
    EXPECT_EQ(Texture2D::Create(boundStaging, texture.Receive()), kInvalidArg);

    RefPtr<Surface9> surface;
    EXPECT_EQ(Surface9::Create(64, 64, Format9::kX8R8G8B8, kPoolDefault, 0, surface.Receive()), kOk);
    LockedRect locked;
    // Unlocking a surface that was never locked, and locking one already locked, are both invalid
    // calls.
    EXPECT_EQ(surface->UnlockRect(), kInvalidCall);
    EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), kOk);
    EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), kInvalidCall);
    // An unknown format is refused as an invalid argument rather than an invalid call.
    EXPECT_EQ(Surface9::Create(64, 64, Format9::kUnknown, kPoolDefault, 0, surface.Receive()), kInvalidArg);
}

}  // namespace
