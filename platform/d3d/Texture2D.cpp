/*
 * Validates a Direct3D 11 texture description, computes its row pitch and byte size, and creates
 * the texture; CopyCompatible is the test DeviceContext applies before a copy. LayoutOf gives the
 * first plane's bytes per pixel and whether half-height chroma rows follow, and Holdable refuses
 * sizes and settings the layer does not hold.
 */
#include "platform/d3d/Texture2D.h"

#include <new>

namespace qivo::d3d {
namespace {

constexpr std::uint32_t kMaxSide = 16384;
constexpr std::uint32_t kMaxArraySize = 2048;

// Bytes per pixel of the first plane, and whether chroma rows follow at half the height.
bool LayoutOf(DxgiFormat format, std::uint32_t* bytesPerPixel, bool* halfChroma) {
    *halfChroma = false;
    switch (format) {
        case DxgiFormat::kNV12:
        case DxgiFormat::k420Opaque: *bytesPerPixel = 1; *halfChroma = true; return true;
        case DxgiFormat::kP010: *bytesPerPixel = 2; *halfChroma = true; return true;
        case DxgiFormat::kYUY2:
        case DxgiFormat::kR16Unorm:
        case DxgiFormat::kR16Uint: *bytesPerPixel = 2; return true;
        case DxgiFormat::kB8G8R8A8Unorm:
        case DxgiFormat::kR10G10B10A2Unorm: *bytesPerPixel = 4; return true;
        case DxgiFormat::kP8: *bytesPerPixel = 1; return true;
        default: return false;
    }
}

bool Holdable(const Texture2DDesc& d, bool halfChroma) {
    if (d.width == 0 || d.height == 0 || d.width > kMaxSide || d.height > kMaxSide) return false;
    // Half-height chroma needs even width and height, so NV12 at 1921 wide is refused.
    if (halfChroma && ((d.width | d.height) & 1)) return false;
    if (d.mipLevels != 1 || d.arraySize == 0 || d.arraySize > kMaxArraySize) return false;
    if (d.sampleDesc.count != 1 || d.sampleDesc.quality != 0) return false;
    const bool staging = d.usage == kUsageStaging;
    // Staging usage must come with CPU access flags and any other usage without them; staging also
    // takes no bind flags.
    if (staging != (d.cpuAccessFlags != 0)) return false;
    return !(staging && d.bindFlags != 0);
}

}  // namespace

Result Texture2D::Create(const Texture2DDesc& desc, Texture2D** out) {
    if (!out) return kInvalidArg;
    *out = nullptr;
    std::uint32_t bytesPerPixel = 0;
    bool halfChroma = false;
    if (!LayoutOf(desc.format, &bytesPerPixel, &halfChroma) || !Holdable(desc, halfChroma)) return kInvalidArg;
    // Rows round up to 256 bytes: NV12 at 1920 wide gives a pitch of 2048.
    const std::uint32_t pitch = (desc.width * bytesPerPixel + 255) & ~std::uint32_t{255};
    // Half again as many rows for chroma: a height of 1080 gives 1620 rows, 3,317,760 bytes at
    // that pitch.
    const std::size_t rows = halfChroma ? desc.height + desc.height / 2 : desc.height;
    try {
        *out = Make<Texture2D>(desc, pitch, std::size_t{pitch} * rows);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return *out ? kOk : kOutOfMemory;
}

bool Texture2D::CopyCompatible(const Resource& other) const {
    // Only another Texture2D of the same format, width and height matches; array size and usage
    // are not compared.
    const auto* texture = dynamic_cast<const Texture2D*>(&other);
    return texture && texture->desc_.format == desc_.format && texture->desc_.width == desc_.width &&
           texture->desc_.height == desc_.height;
}

}  // namespace qivo::d3d
