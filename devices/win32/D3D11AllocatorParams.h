#pragma once
// What the Direct3D 11 frame allocator allocates from, and how.

#include <d3d11.h>

#include "devices/AllocatorParams.h"

namespace qivo {

struct D3D11AllocatorParams : mfxAllocatorParams {
    // Must outlive the allocator, which holds no reference to it.
    ID3D11Device* device = nullptr;
    // All frames of a request as the slices of one texture array.
    bool singleTexture = false;
    // Copied into every texture description.
    UINT miscFlags = 0;
};

}  // namespace qivo
