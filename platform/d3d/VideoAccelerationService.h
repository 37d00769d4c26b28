#pragma once
// A device manager's video service, for decoding or for processing: it makes the surfaces that
// the decoder or the processor renders into. It notes the back-buffer count of each creation in
// its manager's record, which tells one call for many surfaces from many calls for one.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d/D3D9Types.h"
#include "platform/d3d/Surface9.h"
#include "platform/d3d/Unknown.h"

namespace qivo::d3d {

class VideoAccelerationService : public Unknown {
public:
    // kind: kIdVideoDecoderService or kIdVideoProcessorService.
    VideoAccelerationService(InterfaceId kind, std::shared_ptr<std::vector<std::uint32_t>> creations)
        : kind_(kind), creations_(std::move(creations)) {}

    Result QueryInterface(InterfaceId id, void** out) override;

    // backBuffers + 1 surfaces into surfaces[0..backBuffers]; none on failure. A shared handle
    // is not available here (kInvalidArg).
    Result CreateSurface(std::uint32_t width, std::uint32_t height, std::uint32_t backBuffers, Format9 format,
                         std::uint32_t pool, std::uint32_t usage, std::uint32_t targetType, Surface9** surfaces,
                         void* sharedHandle);

    InterfaceId Kind() const { return kind_; }

private:
    InterfaceId kind_;
    std::shared_ptr<std::vector<std::uint32_t>> creations_;
};

}  // namespace qivo::d3d
