#pragma once
// The Direct3D 9Ex object: it knows the adapters (one here) and creates devices on them.

#include <cstdint>

#include "platform/d3d/D3D9Types.h"
#include "platform/d3d/Direct3DDevice9Ex.h"
#include "platform/d3d/Unknown.h"

namespace qivo::d3d {

class Direct3D9Ex : public Unknown {
public:
    // kInvalidArg for another SDK version than 32.
    static Result Create(std::uint32_t sdkVersion, Direct3D9Ex** out);

    std::uint32_t AdapterCount() const { return 1; }
    // kInvalidCall for an adapter that does not exist, another device type than HAL, a
    // full-screen mode, or present parameters that are missing or not windowed.
    Result CreateDeviceEx(std::uint32_t adapter, std::uint32_t deviceType, WindowHandle focusWindow,
                          std::uint32_t behaviorFlags, PresentParameters* present, const void* fullScreenMode,
                          Direct3DDevice9Ex** out);

private:
    Direct3D9Ex() = default;
    friend class Unknown;
};

}  // namespace qivo::d3d
