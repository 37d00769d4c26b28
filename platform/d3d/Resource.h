#pragma once
// What a device context copies and maps: a texture or a buffer, as subresources of bytes in
// system memory. The context keeps per subresource whether it is mapped and whether a copy
// into it is still pending.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d/Unknown.h"

namespace qivo::d3d {

class Resource : public Unknown {
public:
    struct Subresource {
        std::vector<std::uint8_t> bytes;
        bool mapped = false;
        bool copyPending = false;
    };

    virtual bool IsBuffer() const = 0;
    virtual std::uint32_t Usage() const = 0;
    virtual std::uint32_t CpuAccess() const = 0;
    // The row pitch a map reports.
    virtual std::uint32_t RowPitch() const = 0;
    // Two resources whose subresources a copy may pass between: same kind, format and size.
    virtual bool CopyCompatible(const Resource& other) const = 0;

    std::size_t SubresourceCount() const { return subresources_.size(); }
    Subresource* Find(std::uint32_t index) { return index < subresources_.size() ? &subresources_[index] : nullptr; }

protected:
    // count subresources of `bytes` bytes each, zero-filled.
    Resource(std::size_t count, std::size_t bytes) : subresources_(count, Subresource{std::vector<std::uint8_t>(bytes)}) {}

private:
    std::vector<Subresource> subresources_;
};

}  // namespace qivo::d3d
