/*
 * Builds the frame allocator for the chosen memory type and takes it down again. System memory
 * gets a system-memory allocator made here, while video memory is handed to SetUpVideoMemory.
 * Either way, the allocator is then initialised with allocatorParams_, which SetUp does not touch
 * for system memory.
 */
#include "pipeline/FrameMemory.h"

#include <new>

#include "common/ErrorReport.h"
#include "devices/SysMemFrameAllocator.h"
#include "pipeline/SourceSettings.h"

namespace qivo {

FrameMemory::FrameMemory(EnvironmentSource environment) : environment_(std::move(environment)) {}

FrameMemory::~FrameMemory() { Release(); }

void FrameMemory::Report(mfxStatus status, int location) const {
    ReportStatus(environment_ ? environment_() : nullptr, status, kModulePipeline, location);
}

mfxStatus FrameMemory::SetUp(std::uint32_t memoryType, MFXVideoSession& session) {
    try {
        if (memoryType == kMemorySystem) {
            allocator_ = std::make_unique<SysMemFrameAllocator>();
        } else if (const mfxStatus status = SetUpVideoMemory(memoryType, session); status < MFX_ERR_NONE) {
            return status;
        }
    } catch (const std::bad_alloc&) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    // Reached only when allocator_ was set: a video-memory setup that failed has already returned
    // above.
    const mfxStatus status = allocator_->InitAllocator(allocatorParams_.get());
    if (status < MFX_ERR_NONE) {
        Report(status, 470);
        return status;
    }
    return MFX_ERR_NONE;
}

void FrameMemory::Release() {
    // The surfaces go before the device they were made on.
    allocator_.reset();
    allocatorParams_.reset();
    // The device goes after the allocator. Clearing videoMemory_ keeps a later system-memory SetUp
    // from being read as video memory.
    device_.reset();
    videoMemory_ = false;
}

}  // namespace qivo
