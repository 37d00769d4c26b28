#pragma once
// What the Direct3D 9 frame allocator allocates from.

#include <cstdint>

#include "devices/AllocatorParams.h"
#include "platform/d3d/DeviceManager9.h"

namespace qivo {

struct D3DAllocatorParams : mfxAllocatorParams {
    // The allocator takes a reference of its own.
    d3d::DeviceManager9* manager = nullptr;
    // Passed to every surface creation.
    std::uint32_t usageFlags = 0;
};

}  // namespace qivo
