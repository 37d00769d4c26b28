#pragma once
// A two-dimensional texture, or an array of them (one subresource per slice; one mip level).
// Rows are a pitch rounded up to 256 bytes; the planar formats keep their chroma rows after the
// luma rows, at the same pitch.

#include <cstdint>

#include "platform/d3d/D3D11Types.h"
#include "platform/d3d/Resource.h"

namespace qivo::d3d {

class Texture2D : public Resource {
public:
    // kInvalidArg for a description the layer does not hold: an unknown format, a size of 0 or
    // beyond 16384, an odd size in a 4:2:0 format, other than one mip level or one sample, CPU
    // access without staging usage or staging without it, bind flags on a staging texture.
    static Result Create(const Texture2DDesc& desc, Texture2D** out);

    void GetDesc(Texture2DDesc* desc) const { *desc = desc_; }

    bool IsBuffer() const override { return false; }
    std::uint32_t Usage() const override { return desc_.usage; }
    std::uint32_t CpuAccess() const override { return desc_.cpuAccessFlags; }
    std::uint32_t RowPitch() const override { return pitch_; }
    bool CopyCompatible(const Resource& other) const override;

private:
    Texture2D(const Texture2DDesc& desc, std::uint32_t pitch, std::size_t bytes)
        : Resource(desc.arraySize, bytes), desc_(desc), pitch_(pitch) {}

    Texture2DDesc desc_;
    std::uint32_t pitch_;
    friend class Unknown;
};

}  // namespace qivo::d3d
