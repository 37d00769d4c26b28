#pragma once
// What the Direct3D 9 frame allocator allocates from.

#include <d3d9.h>
#include <dxva2api.h>

#include "devices/AllocatorParams.h"

namespace qivo {

struct D3DAllocatorParams : mfxAllocatorParams {
    // The allocator takes a reference of its own.
    IDirect3DDeviceManager9* manager = nullptr;
    // Passed to every surface creation.
    DWORD usageFlags = 0;
};

}  // namespace qivo
