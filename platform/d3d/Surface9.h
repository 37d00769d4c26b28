#pragma once
// A video surface in system memory: rows of a pitch rounded up to 64 bytes, planar formats with
// their chroma after the luma rows.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d/D3D9Types.h"
#include "platform/d3d/Unknown.h"

namespace qivo::d3d {

class Surface9 : public Unknown {
public:
    // kInvalidArg for a format without a layout here or a size of 0 or beyond 16384.
    static Result Create(std::uint32_t width, std::uint32_t height, Format9 format, std::uint32_t pool,
                         std::uint32_t usage, Surface9** out);

    Result GetDesc(SurfaceDesc* desc) const;
    // The whole surface (rect must be null); kInvalidCall while it is locked already.
    Result LockRect(LockedRect* locked, const void* rect, std::uint32_t flags);
    // kInvalidCall when it is not locked.
    Result UnlockRect();

    bool Locked() const { return locked_; }

private:
    Surface9(const SurfaceDesc& desc, std::size_t pitch, std::size_t bytes);

    SurfaceDesc desc_;
    std::size_t pitch_;
    std::vector<std::uint8_t> bits_;
    bool locked_ = false;
    friend class Unknown;
};

}  // namespace qivo::d3d
