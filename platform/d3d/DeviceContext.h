#pragma once
// The immediate context: copies between subresources and maps of CPU-readable resources. A copy
// counts as pending on its destination until the next map: a map asked not to wait answers
// kWasStillDrawing once (and the copy is then complete), one allowed to wait simply succeeds.

#include <cstdint>

#include "platform/d3d/D3D11Types.h"
#include "platform/d3d/Resource.h"
#include "platform/d3d/Unknown.h"

namespace qivo::d3d {

class DeviceContext : public Unknown {
public:
    DeviceContext() = default;

    // Gives a VideoContext for kIdVideoContext.
    Result QueryInterface(InterfaceId id, void** out) override;

    // The whole source subresource (box null) to the destination's origin; like the real call it
    // reports nothing, and a copy between resources of other shapes or beyond their subresources
    // does nothing.
    void CopySubresourceRegion(Resource* destination, std::uint32_t destinationIndex, std::uint32_t x,
                               std::uint32_t y, std::uint32_t z, Resource* source, std::uint32_t sourceIndex,
                               const void* box);
    // kInvalidArg for a resource without CPU read access, a subresource beyond the resource, or
    // one mapped already; kWasStillDrawing as said above.
    Result Map(Resource* resource, std::uint32_t index, std::uint32_t mapType, std::uint32_t mapFlags,
               MappedSubresource* mapped);
    void Unmap(Resource* resource, std::uint32_t index);

    void SetMultithreadProtected(bool on) { protected_ = on; }
    bool MultithreadProtected() const { return protected_; }
    // How many maps were answered kWasStillDrawing.
    std::uint32_t StillDrawingAnswers() const { return stillDrawing_; }

private:
    bool protected_ = false;
    std::uint32_t stillDrawing_ = 0;
};

}  // namespace qivo::d3d
