#pragma once
// The video device manager: binds one device (with the reset token it handed out) and gives
// device handles, through which video services are had.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d/D3D9Types.h"
#include "platform/d3d/Direct3DDevice9Ex.h"
#include "platform/d3d/RefPtr.h"
#include "platform/d3d/Unknown.h"

namespace qivo::d3d {

class DeviceManager9 : public Unknown {
public:
    static Result Create(std::uint32_t* resetToken, DeviceManager9** out);

    // kInvalidArg without a device or with another token than this manager's.
    Result ResetDevice(Direct3DDevice9Ex* device, std::uint32_t resetToken);
    // kInvalidCall before a device is bound.
    Result OpenDeviceHandle(DeviceHandle* handle);
    // kInvalidArg for a handle that is not open.
    Result CloseDeviceHandle(DeviceHandle handle);
    // A video service of kind kIdVideoDecoderService or kIdVideoProcessorService for an open
    // handle; kNoInterface for any other kind.
    Result GetVideoService(DeviceHandle handle, InterfaceId kind, void** service);

    Direct3DDevice9Ex* Device() const { return device_.Get(); }
    std::size_t OpenHandles() const { return handles_.size(); }
    // The back-buffer count of every surface creation by this manager's services, in order.
    const std::vector<std::uint32_t>& SurfaceCreations() const { return *creations_; }

private:
    DeviceManager9();
    bool IsOpen(DeviceHandle handle) const;

    std::uint32_t token_;
    RefPtr<Direct3DDevice9Ex> device_;
    std::vector<DeviceHandle> handles_;
    DeviceHandle nextHandle_ = 1;
    std::shared_ptr<std::vector<std::uint32_t>> creations_ = std::make_shared<std::vector<std::uint32_t>>();
    friend class Unknown;
};

}  // namespace qivo::d3d
