/*
 * Creates byte buffers after checking their description, and tells which other resources count as
 * copy-compatible with a buffer.
 */
#include "platform/d3d/Buffer.h"

#include <new>

namespace qivo::d3d {

Result Buffer::Create(const BufferDesc& desc, Buffer** out) {
    if (!out) return kInvalidArg;
    *out = nullptr;
    const bool staging = desc.usage == kUsageStaging;
    // Staging usage and CPU access flags must come together; either one alone is rejected.
    if (desc.byteWidth == 0 || staging != (desc.cpuAccessFlags != 0)) return kInvalidArg;
    try {
        *out = Make<Buffer>(desc);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return *out ? kOk : kOutOfMemory;
}

bool Buffer::CopyCompatible(const Resource& other) const {
    const auto* buffer = dynamic_cast<const Buffer*>(&other);
    // Only another buffer of the same byte width qualifies.
    return buffer && buffer->desc_.byteWidth == desc_.byteWidth;
}

}  // namespace qivo::d3d
