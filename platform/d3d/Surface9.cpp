/*
 * Validates a Direct3D 9 surface request, sizes its buffer from the format's layout, and gives
 * lock and unlock of the whole surface. The pitch is rounded up to 64 bytes and planar formats get
 * half again as many rows; only one lock may be held at a time.
 */
#include "platform/d3d/Surface9.h"

namespace qivo::d3d {
namespace {

constexpr std::uint32_t kMaxSide = 16384;

// Bytes per pixel of the first plane, and the rows of all planes per row of the picture (in
// halves: 3 means one and a half).
bool LayoutOf(Format9 format, std::size_t* bytesPerPixel, std::size_t* halfRows) {
    switch (format) {
        case Format9::kNV12:
        case Format9::kYV12: *bytesPerPixel = 1; *halfRows = 3; return true;
        case Format9::kYUY2: *bytesPerPixel = 2; *halfRows = 2; return true;
        case Format9::kR8G8B8: *bytesPerPixel = 3; *halfRows = 2; return true;
        case Format9::kA8R8G8B8:
        case Format9::kX8R8G8B8:
        case Format9::kA2R10G10B10: *bytesPerPixel = 4; *halfRows = 2; return true;
        case Format9::kP8: *bytesPerPixel = 1; *halfRows = 2; return true;
        default: return false;
    }
}

}  // namespace

Result Surface9::Create(std::uint32_t width, std::uint32_t height, Format9 format, std::uint32_t pool,
                        std::uint32_t usage, Surface9** out) {
    if (!out) return kInvalidArg;
    *out = nullptr;
    std::size_t bytesPerPixel = 0, halfRows = 0;
    if (!LayoutOf(format, &bytesPerPixel, &halfRows) || width == 0 || height == 0 || width > kMaxSide ||
        height > kMaxSide)
        return kInvalidArg;
    // Rounds up to a multiple of 64: 100 pixels of A8R8G8B8 are 400 bytes, giving a pitch of 448.
    const std::size_t pitch = (width * bytesPerPixel + 63) & ~std::size_t{63};
    // Half rows are rounded up: NV12 at 1920x1080 has pitch 1920 and 1620 rows, 3,110,400 bytes,
    // and a height of 5 gives 8 rows.
    const std::size_t bytes = pitch * ((height * halfRows + 1) / 2);
    try {
        *out = Make<Surface9>(SurfaceDesc{format, usage, pool, width, height}, pitch, bytes);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return *out ? kOk : kOutOfMemory;
}

Surface9::Surface9(const SurfaceDesc& desc, std::size_t pitch, std::size_t bytes)
    : desc_(desc), pitch_(pitch), bits_(bytes) {}

Result Surface9::GetDesc(SurfaceDesc* desc) const {
    if (!desc) return kInvalidArg;
    *desc = desc_;
    return kOk;
}

Result Surface9::LockRect(LockedRect* locked, const void* rect, std::uint32_t) {
    if (!locked || rect) return kInvalidArg;
    // A second lock without an unlock is refused; the flags are ignored.
    if (locked_) return kInvalidCall;
    locked_ = true;
    locked->pitch = static_cast<std::int32_t>(pitch_);
    locked->bits = bits_.data();
    return kOk;
}

Result Surface9::UnlockRect() {
    // Unlocking a surface that is not locked is refused.
    if (!locked_) return kInvalidCall;
    locked_ = false;
    return kOk;
}

}  // namespace qivo::d3d
