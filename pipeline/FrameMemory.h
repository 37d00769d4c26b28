#pragma once
// The memory the decoder's surfaces live in and the frame allocator that hands it out: system
// memory, or the surfaces of a Direct3D 9 or 11 device made on the session's adapter, whose
// handle and allocator the session is given. Failures are reported to the clip's log here.

#include <cstdint>
#include <memory>

#include <mfxvideo++.h>

#include "common/CEnvironment.h"
#include "devices/AllocatorParams.h"
#include "devices/CHWDevice.h"
#include "devices/MFXFrameAllocator.h"

namespace qivo {

class FrameMemory {
public:
    explicit FrameMemory(EnvironmentSource environment);
    FrameMemory(const FrameMemory&) = delete;
    FrameMemory& operator=(const FrameMemory&) = delete;
    ~FrameMemory();

    // memoryType: kMemorySystem, kMemoryD3D9 or kMemoryD3D11. A negative status on failure.
    mfxStatus SetUp(std::uint32_t memoryType, MFXVideoSession& session);
    // The allocator and the device go, the surfaces' allocator first.
    void Release();

    MFXFrameAllocator* Allocator() const { return allocator_.get(); }
    // Video memory: the session allocates through Allocator() too, and surfaces are locked
    // around each picture.
    bool IsVideoMemory() const { return videoMemory_; }

private:
    mfxStatus SetUpVideoMemory(std::uint32_t memoryType, MFXVideoSession& session);
    mfxStatus OpenDevice(std::uint32_t memoryType, MFXVideoSession& session);
    void Report(mfxStatus status, int location) const;

    EnvironmentSource environment_;
    std::unique_ptr<MFXFrameAllocator> allocator_;
    std::unique_ptr<mfxAllocatorParams> allocatorParams_;
    std::unique_ptr<CHWDevice> device_;
    bool videoMemory_ = false;
};

}  // namespace qivo
