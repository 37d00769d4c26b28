/*
 * Implements the immediate context's copy, map and unmap over a Resource's per-subresource flags.
 * A copy sets copyPending on its destination; the next Map clears it, answering kWasStillDrawing
 * first only when asked not to wait. Map and Unmap toggle mapped, and a mapped subresource takes
 * part in no copy and no second map.
 */
#include "platform/d3d/DeviceContext.h"

#include <cstring>

#include "platform/d3d/VideoContext.h"

namespace qivo::d3d {

Result DeviceContext::QueryInterface(InterfaceId id, void** out) {
    // A null out or any other id goes to the base class.
    if (!out || id != kIdVideoContext) return Unknown::QueryInterface(id, out);
    *out = Make<VideoContext>(this);
    return *out ? kOk : kOutOfMemory;
}

void DeviceContext::CopySubresourceRegion(Resource* destination, std::uint32_t destinationIndex, std::uint32_t x,
                                          std::uint32_t y, std::uint32_t z, Resource* source,
                                          std::uint32_t sourceIndex, const void* box) {
    // Any offset, a box, or resources that are not copy compatible make the copy a silent no-op.
    if (!destination || !source || box || x || y || z || !destination->CopyCompatible(*source)) return;
    Resource::Subresource* to = destination->Find(destinationIndex);
    Resource::Subresource* from = source->Find(sourceIndex);
    // Copying a subresource onto itself is skipped.
    if (!to || !from || to == from || to->mapped || from->mapped) return;
    // Copies the destination's byte count, relying on CopyCompatible having matched the shapes.
    std::memcpy(to->bytes.data(), from->bytes.data(), to->bytes.size());
    to->copyPending = true;
}

Result DeviceContext::Map(Resource* resource, std::uint32_t index, std::uint32_t mapType, std::uint32_t mapFlags,
                          MappedSubresource* mapped) {
    if (!resource || !mapped || mapType != kMapRead || !(resource->CpuAccess() & kCpuAccessRead)) return kInvalidArg;
    Resource::Subresource* sub = resource->Find(index);
    if (!sub || sub->mapped) return kInvalidArg;
    if (sub->copyPending) {
        // Cleared before the wait check, so after a copy a Map with kMapFlagDoNotWait answers
        // kWasStillDrawing and a repeated Map succeeds.
        sub->copyPending = false;
        if (mapFlags & kMapFlagDoNotWait) {
            ++stillDrawing_;
            return kWasStillDrawing;
        }
    }
    sub->mapped = true;
    mapped->data = sub->bytes.data();
    mapped->rowPitch = resource->RowPitch();
    mapped->depthPitch = static_cast<std::uint32_t>(sub->bytes.size());
    return kOk;
}

void DeviceContext::Unmap(Resource* resource, std::uint32_t index) {
    if (!resource) return;
    // An index beyond the resource is ignored.
    if (Resource::Subresource* sub = resource->Find(index)) sub->mapped = false;
}

}  // namespace qivo::d3d
