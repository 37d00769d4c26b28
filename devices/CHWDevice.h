#pragma once
// A graphics device behind video memory. The pipeline initialises one without a window and asks
// it for the handle that the session and the frame allocator work with.

#include <string>

#include <mfxvideo.h>

namespace qivo {

// Handle types of a device beyond the SDK's own.
constexpr auto MFX_HANDLE_GFXS3DCONTROL = static_cast<mfxHandleType>(0x100);  // stereo display control
constexpr auto MFX_HANDLE_DEVICEWINDOW = static_cast<mfxHandleType>(0x101);   // the window

class CHWDevice {
public:
    CHWDevice() = default;
    CHWDevice(const CHWDevice&) = delete;
    CHWDevice& operator=(const CHWDevice&) = delete;
    virtual ~CHWDevice() = default;

    // window may be null; views 0 to 2; adapter is the index of the session's adapter.
    virtual mfxStatus InitDevice(mfxHDL window, mfxU16 views, mfxU32 adapter) = 0;
    virtual mfxStatus ResetDevice() = 0;
    virtual mfxStatus GetDeviceHandle(mfxHandleType type, mfxHDL* handle) = 0;
    virtual mfxStatus SetDeviceHandle(mfxHandleType type, mfxHDL handle) = 0;
    // Shows a decoded surface in the device's window.
    virtual mfxStatus PresentFrame(mfxFrameSurface1* surface, mfxFrameAllocator* allocator) = 0;
    virtual void NotifyHook(mfxU32 message, mfxHDL parameter) = 0;
    virtual mfxStatus CloseDevice() = 0;
    // Why InitDevice failed, when its status alone would not tell the clip's log: the call the
    // system refused and its answer, or what the device cannot do. Empty otherwise.
    virtual std::string FailureReason() const { return {}; }
};

}  // namespace qivo
