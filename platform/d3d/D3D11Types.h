/*
 * Formats, feature levels, usage, bind, CPU-access and map constants, and the texture, buffer and
 * map records that D3D11Device, DeviceContext and Texture2D check and fill.
 */
#pragma once
// Values and records of the Direct3D 11 side of the layer, as the device and allocator use them.

#include <cstdint>

namespace qivo::d3d {

enum class DxgiFormat : std::uint32_t {
    kUnknown = 0,
    kR10G10B10A2Unorm = 24,
    kR16Unorm = 56,
    kR16Uint = 57,
    kB8G8R8A8Unorm = 87,
    kNV12 = 103,
    kP010 = 104,
    k420Opaque = 106,
    kYUY2 = 107,
    kP8 = 113,
};

// Higher numbers are higher levels, which lets D3D11Device::Create compare them numerically.
enum class FeatureLevel : std::uint32_t {
    k10_0 = 0xA000,
    k10_1 = 0xA100,
    k11_0 = 0xB000,
    k11_1 = 0xB100,
};

constexpr std::uint32_t kDriverTypeUnknown = 0;
// The only SDK version D3D11Device::Create accepts.
constexpr std::uint32_t kSdkVersion11 = 7;

constexpr std::uint32_t kUsageDefault = 0;
// Texture2D accepts staging usage exactly when CPU access flags are set, and only without bind
// flags.
constexpr std::uint32_t kUsageStaging = 3;
constexpr std::uint32_t kBindRenderTarget = 0x20;
constexpr std::uint32_t kBindDecoder = 0x200;
constexpr std::uint32_t kCpuAccessWrite = 0x10000;
constexpr std::uint32_t kCpuAccessRead = 0x20000;

// The only map type DeviceContext::Map accepts.
constexpr std::uint32_t kMapRead = 1;
constexpr std::uint32_t kMapFlagDoNotWait = 0x100000;

struct SampleDesc {
    // These defaults, one sample at quality 0, are the only sampling Texture2D accepts.
    std::uint32_t count = 1;
    std::uint32_t quality = 0;
};

struct Texture2DDesc {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Texture2D requires exactly one mip level and an array size from 1 to 2048.
    std::uint32_t mipLevels = 0;
    std::uint32_t arraySize = 0;
    DxgiFormat format = DxgiFormat::kUnknown;
    SampleDesc sampleDesc;
    std::uint32_t usage = kUsageDefault;
    std::uint32_t bindFlags = 0;
    std::uint32_t cpuAccessFlags = 0;
    std::uint32_t miscFlags = 0;
};

struct BufferDesc {
    std::uint32_t byteWidth = 0;
    std::uint32_t usage = kUsageDefault;
    std::uint32_t bindFlags = 0;
    std::uint32_t cpuAccessFlags = 0;
    std::uint32_t miscFlags = 0;
    std::uint32_t structureByteStride = 0;
};

struct MappedSubresource {
    void* data = nullptr;
    std::uint32_t rowPitch = 0;
    // DeviceContext::Map fills this with the whole subresource's byte size.
    std::uint32_t depthPitch = 0;
};

}  // namespace qivo::d3d
