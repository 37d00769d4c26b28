#pragma once
// The video side of a device. Decoding itself is the runtime's; the device code only needs to
// know the device has it.

#include "platform/d3d/Unknown.h"

namespace qivo::d3d {

class VideoDevice : public Unknown {
public:
    VideoDevice() = default;
};

}  // namespace qivo::d3d
