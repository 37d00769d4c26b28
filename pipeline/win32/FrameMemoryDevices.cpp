// The video-memory side of FrameMemory on Windows. Its devices are the system's own Direct3D,
// which this build does not use yet: video memory is refused the way a device that cannot be
// made is, with the same line in the clip's log, and the clip does not open.
#include "pipeline/FrameMemory.h"

namespace qivo {

mfxStatus FrameMemory::SetUpVideoMemory(std::uint32_t, MFXVideoSession&) {
    if (CEnvironment* env = environment_ ? environment_() : nullptr)
        env->Log(CEnvironment::kError, 0, "%s", "D3D initialization failed.");
    return MFX_ERR_UNSUPPORTED;
}

}  // namespace qivo
