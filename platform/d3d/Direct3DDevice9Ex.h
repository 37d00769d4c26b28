#pragma once
// A Direct3D 9Ex device: what it was created with. Surfaces come from the video services of a
// device manager the device is bound to.

#include <cstdint>

#include "platform/d3d/D3D9Types.h"
#include "platform/d3d/Unknown.h"

namespace qivo::d3d {

class Direct3DDevice9Ex : public Unknown {
public:
    Direct3DDevice9Ex(std::uint32_t adapter, std::uint32_t behaviorFlags, const PresentParameters& present)
        : adapter_(adapter), behaviorFlags_(behaviorFlags), present_(present) {}

    std::uint32_t Adapter() const { return adapter_; }
    std::uint32_t BehaviorFlags() const { return behaviorFlags_; }
    const PresentParameters& Present() const { return present_; }

private:
    std::uint32_t adapter_;
    std::uint32_t behaviorFlags_;
    PresentParameters present_;
};

}  // namespace qivo::d3d
