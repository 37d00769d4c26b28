#pragma once
// What the Direct3D 11 frame allocator allocates from, and how.

#include <cstdint>

#include "devices/AllocatorParams.h"
#include "platform/d3d/D3D11Device.h"

namespace qivo {

struct D3D11AllocatorParams : mfxAllocatorParams {
    // Must outlive the allocator, which holds no reference to it.
    d3d::D3D11Device* device = nullptr;
    // All frames of a request as the slices of one texture array.
    bool singleTexture = false;
    // Copied into every texture description.
    std::uint32_t miscFlags = 0;
};

}  // namespace qivo
