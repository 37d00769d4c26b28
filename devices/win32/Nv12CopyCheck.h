#pragma once
// Whether a Direct3D 11 device copies NV12 pictures between a decoder's texture and a
// CPU-readable staging texture byte for byte, as the frame allocator does at every lock and
// unlock. Wine's does not (its blitter cannot copy formats whose chroma plane has half the
// height): every frame would come back wrong, so such a device must not serve.

#include <string>

#include <d3d11.h>

namespace qivo {

// Empty when a picture survives the allocator's round trip; else what went wrong, in words for
// the clip's log.
std::string CheckNv12Copies(ID3D11Device& device, ID3D11DeviceContext& context);

}  // namespace qivo
