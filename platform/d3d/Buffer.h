#pragma once
// A buffer of bytes: one subresource.

#include <cstdint>

#include "platform/d3d/D3D11Types.h"
#include "platform/d3d/Resource.h"

namespace qivo::d3d {

class Buffer : public Resource {
public:
    // kInvalidArg for a size of 0, or CPU access without staging usage or staging without it.
    static Result Create(const BufferDesc& desc, Buffer** out);

    void GetDesc(BufferDesc* desc) const { *desc = desc_; }

    bool IsBuffer() const override { return true; }
    std::uint32_t Usage() const override { return desc_.usage; }
    std::uint32_t CpuAccess() const override { return desc_.cpuAccessFlags; }
    std::uint32_t RowPitch() const override { return desc_.byteWidth; }
    bool CopyCompatible(const Resource& other) const override;

private:
    explicit Buffer(const BufferDesc& desc) : Resource(1, desc.byteWidth), desc_(desc) {}

    BufferDesc desc_;
    friend class Unknown;
};

}  // namespace qivo::d3d
