/*
 * Creates the device manager, binds a device under the manager's reset token, and tracks the open
 * device handles that GetVideoService requires. Handles count up from 1 and are never reused.
 * Every service made shares the manager's creations list, so SurfaceCreations sees what all of
 * them record.
 */
#include "platform/d3d/DeviceManager9.h"

#include <algorithm>
#include <new>

#include "platform/d3d/VideoAccelerationService.h"

namespace qivo::d3d {

Result DeviceManager9::Create(std::uint32_t* resetToken, DeviceManager9** out) {
    if (!resetToken || !out) return kInvalidArg;
    *out = nullptr;
    try {
        *out = Make<DeviceManager9>();
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    if (!*out) return kOutOfMemory;
    *resetToken = (*out)->token_;
    return kOk;
}

// Tokens differ between managers alive at the same time, so a device cannot be bound with
// another manager's token.
DeviceManager9::DeviceManager9() : token_(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this) >> 4)) {}

Result DeviceManager9::ResetDevice(Direct3DDevice9Ex* device, std::uint32_t resetToken) {
    if (!device || resetToken != token_) return kInvalidArg;
    // Replaces any previously bound device, releasing the manager's reference to it.
    device_ = RefPtr<Direct3DDevice9Ex>::Share(device);
    return kOk;
}

Result DeviceManager9::OpenDeviceHandle(DeviceHandle* handle) {
    if (!handle) return kInvalidArg;
    if (!device_) return kInvalidCall;
    try {
        // Pushed before incrementing, so a failed push leaves the next handle unchanged.
        handles_.push_back(nextHandle_);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    *handle = nextHandle_++;
    return kOk;
}

Result DeviceManager9::CloseDeviceHandle(DeviceHandle handle) {
    const auto found = std::find(handles_.begin(), handles_.end(), handle);
    if (found == handles_.end()) return kInvalidArg;
    handles_.erase(found);
    return kOk;
}

bool DeviceManager9::IsOpen(DeviceHandle handle) const {
    return std::find(handles_.begin(), handles_.end(), handle) != handles_.end();
}

Result DeviceManager9::GetVideoService(DeviceHandle handle, InterfaceId kind, void** service) {
    if (!service) return kInvalidArg;
    *service = nullptr;
    // An unknown handle fails with kInvalidArg before the kind is looked at.
    if (!IsOpen(handle)) return kInvalidArg;
    if (kind != kIdVideoDecoderService && kind != kIdVideoProcessorService) return kNoInterface;
    VideoAccelerationService* made = nullptr;
    // Allocation failure is caught and left as a null result, which is reported below as
    // kOutOfMemory.
    try {
        made = Make<VideoAccelerationService>(kind, creations_);
    } catch (const std::bad_alloc&) {
    }
    if (!made) return kOutOfMemory;
    *service = made;
    return kOk;
}

}  // namespace qivo::d3d
