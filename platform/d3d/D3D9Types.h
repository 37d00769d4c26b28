/*
 * Surface formats, device and present constants, and the present, surface-description and lock
 * records that Direct3D9Ex, its devices, the device manager and Surface9 use.
 */
#pragma once
// Values and records of the Direct3D 9 side of the layer, as the device and allocator use them.

#include <cstdint>

namespace qivo::d3d {

using WindowHandle = void*;

// Packs the first character into the lowest byte and the last into the highest, so four-character
// formats can share one enum with numbered ones.
constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// Surface formats: numbered ones, and four-character ones.
enum class Format9 : std::uint32_t {
    kUnknown = 0,
    kR8G8B8 = 20,
    kA8R8G8B8 = 21,
    kX8R8G8B8 = 22,
    kA2R10G10B10 = 35,
    kP8 = 41,
    kNV12 = FourCC('N', 'V', '1', '2'),
    kYV12 = FourCC('Y', 'V', '1', '2'),
    kYUY2 = FourCC('Y', 'U', 'Y', '2'),
};

// The only SDK version Direct3D9Ex::Create accepts.
constexpr std::uint32_t kSdkVersion9 = 32;
// The only device type Direct3D9Ex::CreateDeviceEx accepts.
constexpr std::uint32_t kDeviceTypeHal = 1;
constexpr std::uint32_t kPoolDefault = 0;
constexpr std::uint32_t kLockNoSystemLock = 0x800;

// Which render target a video service's surface is for.
constexpr std::uint32_t kDecoderRenderTarget = 0;
constexpr std::uint32_t kProcessorRenderTarget = 1;

struct PresentParameters {
    std::uint32_t backBufferWidth = 0;
    std::uint32_t backBufferHeight = 0;
    Format9 backBufferFormat = Format9::kUnknown;
    std::uint32_t backBufferCount = 0;
    std::uint32_t multiSampleType = 0;
    std::uint32_t multiSampleQuality = 0;
    std::uint32_t swapEffect = 0;
    WindowHandle deviceWindow = nullptr;
    // CreateDeviceEx refuses present parameters where this is false.
    bool windowed = false;
    bool enableAutoDepthStencil = false;
    std::uint32_t autoDepthStencilFormat = 0;
    std::uint32_t flags = 0;
    std::uint32_t fullScreenRefreshRate = 0;
    std::uint32_t presentationInterval = 0;
};

constexpr std::uint32_t kSwapEffectDiscard = 1;
constexpr std::uint32_t kPresentIntervalOne = 1;
constexpr std::uint32_t kPresentFlagLockableBackBuffer = 0x01;
constexpr std::uint32_t kPresentFlagVideo = 0x10;

constexpr std::uint32_t kCreateFpuPreserve = 0x02;
constexpr std::uint32_t kCreateMultithreaded = 0x04;
constexpr std::uint32_t kCreateSoftwareVertexProcessing = 0x20;

struct SurfaceDesc {
    // Surface9::Create stores the format, usage, pool and size here as given.
    Format9 format = Format9::kUnknown;
    std::uint32_t usage = 0;
    std::uint32_t pool = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct LockedRect {
    // Signed, and filled from the surface's pitch, which stays at most 65536 for the largest side
    // of 16384 at four bytes per pixel.
    std::int32_t pitch = 0;
    void* bits = nullptr;
};

// A device handle of a device manager; 0 is none.
using DeviceHandle = std::uintptr_t;

}  // namespace qivo::d3d
