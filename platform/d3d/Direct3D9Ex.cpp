/*
 * Checks the SDK version for the Direct3D 9Ex object and creates windowed HAL devices on its
 * single adapter.
 */
#include "platform/d3d/Direct3D9Ex.h"

namespace qivo::d3d {

Result Direct3D9Ex::Create(std::uint32_t sdkVersion, Direct3D9Ex** out) {
    if (!out) return kInvalidArg;
    *out = nullptr;
    // *out is cleared first, so a refused version leaves it null.
    if (sdkVersion != kSdkVersion9) return kInvalidArg;
    *out = Make<Direct3D9Ex>();
    return *out ? kOk : kOutOfMemory;
}

Result Direct3D9Ex::CreateDeviceEx(std::uint32_t adapter, std::uint32_t deviceType, WindowHandle,
                                   std::uint32_t behaviorFlags, PresentParameters* present, const void* fullScreenMode,
                                   Direct3DDevice9Ex** out) {
    // Every refusal here, even a null out, is kInvalidCall.
    if (!out) return kInvalidCall;
    *out = nullptr;
    // Only adapter 0 passes, since AdapterCount is 1; the focus window is ignored.
    if (adapter >= AdapterCount() || deviceType != kDeviceTypeHal || !present || !present->windowed || fullScreenMode)
        return kInvalidCall;
    *out = Make<Direct3DDevice9Ex>(adapter, behaviorFlags, *present);
    return *out ? kOk : kOutOfMemory;
}

}  // namespace qivo::d3d
