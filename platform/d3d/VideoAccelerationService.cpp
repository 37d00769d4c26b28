/*
 * Answers queries for the service's own kind and creates decoder or processor render-target
 * surfaces in batches. Each CreateSurface call first appends its back-buffer count to the record
 * shared with the manager, then makes backBuffers + 1 surfaces, releasing those already made if
 * one fails.
 */
#include "platform/d3d/VideoAccelerationService.h"

#include <new>

namespace qivo::d3d {

Result VideoAccelerationService::QueryInterface(InterfaceId id, void** out) {
    if (out && id == kind_) return Give(this, out);
    return Unknown::QueryInterface(id, out);
}

Result VideoAccelerationService::CreateSurface(std::uint32_t width, std::uint32_t height, std::uint32_t backBuffers,
                                               Format9 format, std::uint32_t pool, std::uint32_t usage,
                                               std::uint32_t targetType, Surface9** surfaces, void* sharedHandle) {
    if (!surfaces || sharedHandle) return kInvalidArg;
    if (targetType != kDecoderRenderTarget && targetType != kProcessorRenderTarget) return kInvalidArg;
    try {
        creations_->push_back(backBuffers);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    // The loop runs backBuffers + 1 times: 2 back buffers fill surfaces[0], [1] and [2].
    for (std::uint32_t i = 0; i <= backBuffers; ++i) {
        const Result result = Surface9::Create(width, height, format, pool, usage, &surfaces[i]);
        if (Failed(result)) {
            for (std::uint32_t made = 0; made < i; ++made) {
                surfaces[made]->Release();
                surfaces[made] = nullptr;
            }
            return result;
        }
    }
    return kOk;
}

}  // namespace qivo::d3d
